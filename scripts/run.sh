#!/usr/bin/env bash
# Sets everything up, builds the game and runs its main job. Extra arguments go to `racer`.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$(nproc)" --target racer

if [ $# -gt 0 ]; then
    exec build/release/apps/racer/racer "$@"
fi
# No window yet: the main job is a whole race headless, with the standings printed.
exec build/release/apps/racer/racer race --track Coastway --type Circuit --laps 2 --opponents 5 \
    --difficulty Hard --seed 1
