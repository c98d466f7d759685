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
exec build/release/apps/racer/racer demo
