#!/usr/bin/env bash
# Renders the fixed set of screenshots shown in the README into docs/screenshots/: every track
# from the chase position on the grid and mid-race, and a close-up of every vehicle. Offscreen,
# so it needs no display; pngquant keeps each file small.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
cmake --preset release -DRACER_WERROR=ON > /dev/null
cmake --build --preset release --parallel "${JOBS:-3}" --target racer

racer=build/release/apps/racer/racer
out=docs/screenshots
size=1280x720
quality=Medium   # llvmpipe draws it in about a second a frame
mkdir -p "$out"

shoot() {   # shoot FILE SECONDS ARGS...: one frame of `racer view` at that time, then squeezed
    local file="$1" at="$2"
    shift 2
    "$racer" view --offscreen --size "$size" --quality "$quality" --no-overlay "$@" --shot "$out/$file" --at "$at"
    pngquant --force --skip-if-larger --quality 70-95 --output "$out/$file" -- "$out/$file" || true
}

# Software GL draws about a frame a second: a few pictures at once.
parallel="${JOBS:-3}"
queue() {
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
    shoot "$@" &
}
for track in $("$racer" race --list-tracks); do
    queue "$track-grid.png" 1.5 --track "$track" --camera chase
    queue "$track-race.png" 12 --track "$track" --camera chase
done
for vehicle in $("$racer" dyno --list); do
    queue "vehicle-$vehicle.png" 1.0 --track Coastway --vehicle "$vehicle" --opponents 0 --camera closeup
done
wait
ls -l "$out"
