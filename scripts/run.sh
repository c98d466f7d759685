#!/usr/bin/env bash
# Sets everything up, builds the game and runs its main job. Extra arguments go to `racer`.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" --target racer racer_bakes

if [ $# -gt 0 ]; then
    exec build/release/apps/racer/racer "$@"
fi
# With a display the main job is the game; without one, a whole race headless, its standings printed.
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec build/release/apps/racer/racer
fi
echo "run.sh: no display; racing headless instead (racer race)" >&2
exec build/release/apps/racer/racer race --track Coastway --type Circuit --laps 2 --opponents 5 \
    --difficulty Hard --seed 1
