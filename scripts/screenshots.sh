#!/usr/bin/env bash
# Renders the fixed set of screenshots shown in the README into docs/screenshots/: every track
# from the chase position on the grid and mid-race and a close-up of every vehicle (`racer view`),
# and the race as the player has it (`racer play`): the starting grid, the countdown, mid-race
# with the HUD in every camera mode, the knock-out screen and the results, each at 16:9 and at a
# tall phone's ratio held sideways, and the HUD, the pause menu, the knock-out screen and the
# results on a phone held upright. Offscreen, so it needs no display; pngquant keeps each file small.
#   scripts/screenshots.sh [all|view|play]   (default all: both sets)
set -euo pipefail
set_wanted="${1:-all}"
case "$set_wanted" in all | view | play) ;; *) echo "usage: $0 [all|view|play]" >&2; exit 2 ;; esac
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
cmake --preset release -DRACER_WERROR=ON > /dev/null
cmake --build --preset release --parallel "${JOBS:-3}" --target racer

racer=build/release/apps/racer/racer
out=docs/screenshots
size=1280x720
quality=Medium
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

squeeze() { pngquant --force --skip-if-larger --quality 70-95 --output "$1" -- "$1" || true; }

shoot() {   # shoot FILE SECONDS ARGS...: one frame of `racer view` at that time, then squeezed
    local file="$1" at="$2"
    shift 2
    "$racer" view --offscreen --size "$size" --quality "$quality" --no-overlay "$@" --shot "$out/$file" --at "$at"
    squeeze "$out/$file"
}

# play FILE SIZE SECONDS ARGS...: one frame of the game itself, in a store of its own. Only the
# last quarter second before the picture is drawn, so each picture is a run of its own.
play() {
    local file="$1" frame="$2" at="$3"
    shift 3
    local store="$scratch/${file%.png}.db"
    rm -f "$store"
    "$racer" play --store "$store" --offscreen --size "$frame" --quality "$quality" "$@" --shot "$out/$file" --at "$at"
    squeeze "$out/$file"
}

# An input script that taps an on-screen button (the view button, the pause button; at X,Y
# pixels from the bottom left) `taps` times from `from` seconds on, then lets the game run on.
camera_script() {   # camera_script FILE TAPS FROM X Y
    local file="$1" taps="$2" from="$3" x="$4" y="$5"
    local dt=0.016666668 lead
    lead=$(awk -v s="$from" -v dt="$dt" 'BEGIN { printf "%d", s / dt }')
    {
        printf '{"format": "racer-input", "version": 1, "frames": [{"dt": %s, "repeat": %d}' "$dt" "$lead"
        for ((k = 0; k < taps; ++k)); do
            printf ', {"dt": %s, "events": [{"type": "fingerDown", "finger": 1, "x": %s, "y": %s}], "repeat": 2}' "$dt" "$x" "$y"
            printf ', {"dt": %s, "events": [{"type": "fingerUp", "finger": 1, "x": %s, "y": %s}], "repeat": 6}' "$dt" "$x" "$y"
        done
        printf ']}\n'
    } > "$file"
}

# A few pictures at once.
parallel="${JOBS:-3}"
queue() {
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
    "$@" &
}
if [ "$set_wanted" != play ]; then
for track in $("$racer" race --list-tracks); do
    queue shoot "$track-grid.png" 1.5 --track "$track" --camera chase
    queue shoot "$track-race.png" 12 --track "$track" --camera chase
done
for vehicle in $("$racer" dyno --list); do
    queue shoot "vehicle-$vehicle.png" 1.0 --track Coastway --vehicle "$vehicle" --opponents 0 --camera closeup
done
fi

# The race as played, in landscape as it is played: 16:9 and a tall phone (19.5:9), modest sizes
# for the software renderer.
[ "$set_wanted" = view ] && { wait; ls -l "$out"; exit 0; }
modes=(chase hood wheel fixed cinematic)   # the player camera's views in the order the view button steps through them
# name:size:x,y of the view button's centre on that screen (where the driving controls lay it out)
for screen in wide:960x540:754,263 tall:1040x480:857,233; do
    IFS=: read -r name frame button <<< "$screen"
    race=(--track Coastway --type Circuit --laps 1 --opponents 5 --difficulty Medium --vehicle 0)
    queue play "play-$name-grid.png" "$frame" 2.0 "${race[@]}" --autodrive
    queue play "play-$name-countdown.png" "$frame" 5.4 "${race[@]}" --autodrive
    for ((m = 0; m < ${#modes[@]}; ++m)); do
        camera_script "$scratch/camera-$name-$m.json" "$m" 18 "${button%,*}" "${button#*,}"
        queue play "play-$name-race-${modes[$m]}.png" "$frame" 20 "${race[@]}" --autodrive --script "$scratch/camera-$name-$m.json"
    done
    # Nobody at the wheel: the player stays on the grid and is the first one out.
    queue play "play-$name-knockout.png" "$frame" 42 --track Ridgeback --type Elimination --opponents 3 --difficulty Medium
    queue play "play-$name-results.png" "$frame" 150 --track Ridgeback --type Circuit --laps 1 --opponents 3 --difficulty Hard --autodrive
done
# Upright, as a phone is held in one hand: the HUD, the pause menu, the knock-out and the results.
upright=540x1170
queue play "play-upright-race-chase.png" "$upright" 20 "${race[@]}" --autodrive
camera_script "$scratch/pause-upright.json" 1 10 286 1110   # the pause button, between the place and the lap
queue play "play-upright-pause.png" "$upright" 11 "${race[@]}" --autodrive --script "$scratch/pause-upright.json"
queue play "play-upright-knockout.png" "$upright" 42 --track Ridgeback --type Elimination --opponents 3 --difficulty Medium
queue play "play-upright-results.png" "$upright" 150 --track Ridgeback --type Circuit --laps 1 --opponents 3 --difficulty Hard --autodrive
wait
ls -l "$out"
