#!/usr/bin/env bash
# Renders the fixed set of screenshots shown in the README into docs/screenshots/: every track
# from the chase position on the grid and mid-race and a close-up of every vehicle (`racer view`),
# and the race as the player has it (`racer play`): the starting grid, the countdown, mid-race
# with the HUD in every camera mode, the knock-out screen and the results, and the vehicles'
# effects as a player provokes them, each at 16:9 and at a tall phone's ratio held sideways, and
# the HUD, the pause menu, the knock-out screen and the results on a phone held upright.
# Offscreen, so it needs no display; pngquant keeps each file small.
#   scripts/screenshots.sh [all|view|play|effects]   (default all: every set)
set -euo pipefail
set_wanted="${1:-all}"
case "$set_wanted" in all | view | play | effects) ;; *) echo "usage: $0 [all|view|play|effects]" >&2; exit 2 ;; esac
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
if [ "$set_wanted" = all ] || [ "$set_wanted" = view ]; then
for track in $("$racer" race --list-tracks); do
    queue shoot "$track-grid.png" 1.5 --track "$track" --camera chase
    queue shoot "$track-race.png" 12 --track "$track" --camera chase
done
for vehicle in $("$racer" dyno --list); do
    queue shoot "vehicle-$vehicle.png" 1.0 --track Coastway --vehicle "$vehicle" --opponents 0 --camera closeup
done
fi

# The vehicles' effects as a player provokes them (`racer play`, driven through the on-screen
# controls by an input script): the steering wheel turned in the hood view, the brake lamps and
# an indicator from behind, the reversing lamps (the view dragged round behind the reversing car),
# the speed lines under nitro, and a handbrake slide in tyre smoke.
if [ "$set_wanted" = all ] || [ "$set_wanted" = effects ]; then
# input_script FILE EVENT...: an input timeline at 60 frames a second from events in time order:
# "SECONDS:down:KEY" and "SECONDS:up:KEY" (a key pressed, released), "SECONDS:tap:X,Y" (a finger
# on the screen for two frames), "SECONDS:swipe:X0,Y,X1" (a finger dragged across in 12 frames),
# "SECONDS:press:FINGER,X,Y" and "SECONDS:release:FINGER,X,Y" (a finger held down, lifted);
# pixels from the bottom left.
input_script() {
    local file="$1"
    shift
    printf '%s\n' "$@" | awk -F: -v dt=0.016666668 '
        function frame(events, repeat) {
            printf ", {\"dt\": %s%s%s}", dt, (events == "" ? "" : ", \"events\": [" events "]"), (repeat > 1 ? ", \"repeat\": " repeat : "")
            at += repeat
        }
        function finger(type, x, y, id) { return sprintf("{\"type\": \"%s\", \"finger\": %d, \"x\": %s, \"y\": %s}", type, id == "" ? 1 : id, x, y) }
        BEGIN { printf "{\"format\": \"racer-input\", \"version\": 1, \"frames\": [{\"dt\": %s}", dt; at = 1 }
        {
            due = int($1 / dt + 0.5)
            if (due > at) frame("", due - at)
            split($3, p, ",")
            if ($2 == "tap") {
                frame(finger("fingerDown", p[1], p[2]), 2)
                frame(finger("fingerUp", p[1], p[2]), 1)
            } else if ($2 == "swipe") {
                frame(finger("fingerDown", p[1], p[2]), 1)
                for (k = 1; k <= 12; ++k) frame(finger("fingerMove", p[1] + (p[3] - p[1]) * k / 12, p[2]), 1)
                frame(finger("fingerUp", p[3], p[2]), 1)
            } else if ($2 == "press" || $2 == "release") {
                frame(finger($2 == "press" ? "fingerDown" : "fingerUp", p[2], p[3], p[1]), 1)
            } else {
                frame(sprintf("{\"type\": \"%s\", \"key\": \"%s\"}", $2 == "down" ? "keyDown" : "keyUp", $3), 1)
            }
        }
        END { frame("", 600); printf "]}\n" }' > "$file"
}
# name:size then the centres of the gas, brake, left, right, handbrake, nitro and view buttons on
# that screen (where the driving controls lay them out). The race starts at about 8 s.
for screen in wide:960x540:850,103:728,80:110,83:233,83:723,185:850,235:754,263 \
              tall:1040x480:942,92:834,72:97,75:208,75:829,165:942,210:857,233; do
    IFS=: read -r name frame gas brake left right handbrake nitro view <<< "$screen"
    middle=$(( ${frame%x*} / 2 ))
    race=(--track Coastway --type Circuit --laps 1 --opponents 3 --difficulty Medium)
    input_script "$scratch/wheel-$name.json" "8.5:press:2,$gas" "9.5:tap:$view" "10.4:press:3,$left"
    queue play "effects-$name-wheel.png" "$frame" 10.8 "${race[@]}" --vehicle 0 --script "$scratch/wheel-$name.json"
    # The white van shows its lamps best. Hazard lights on, then hard on the brakes.
    input_script "$scratch/brake-$name.json" "8.5:press:2,$gas" "9.0:down:Z" "9.1:up:Z" "11.0:release:2,$gas" "11.0:press:3,$brake"
    queue play "effects-$name-brake.png" "$frame" 11.3 "${race[@]}" --vehicle 4 --script "$scratch/brake-$name.json"
    # Brake held to a stop backs the car up; the chase view turns to face it, and eight drags
    # across the screen turn it back round behind the car.
    drags=()
    for at in 14.0 14.35 14.7 15.05 15.4 15.75 16.1 16.45; do drags+=("$at:swipe:$((middle - 230)),330,$((middle + 220))"); done
    input_script "$scratch/reverse-$name.json" "8.5:press:2,$gas" "10.0:release:2,$gas" "10.0:press:3,$brake" "${drags[@]}"
    queue play "effects-$name-reverse.png" "$frame" 17.2 "${race[@]}" --vehicle 4 --script "$scratch/reverse-$name.json"
    input_script "$scratch/nitro-$name.json" "8.5:press:2,$gas" "11.0:press:3,$nitro"
    queue play "effects-$name-nitro.png" "$frame" 12.2 "${race[@]}" --vehicle 3 --script "$scratch/nitro-$name.json"
    input_script "$scratch/smoke-$name.json" "8.5:press:2,$gas" "11.0:press:3,$handbrake" "11.0:press:4,$left"
    queue play "effects-$name-smoke.png" "$frame" 12.5 "${race[@]}" --vehicle 3 --script "$scratch/smoke-$name.json"
done
fi
[ "$set_wanted" = effects ] && { wait; ls -l "$out"/effects-*; exit 0; }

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
