#!/usr/bin/env bash
# Sets everything up, builds, and runs every test: first the release build, then the
# AddressSanitizer + UndefinedBehaviorSanitizer build. Warnings are errors here.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh
jobs="$(nproc)"

echo "== layers"
bash scripts/check-layers.sh

echo "== release build and tests"
# Without link-time optimisation: it is for the game and the benchmarks (the release preset
# keeps it), and linking every test program with it is much of what CI costs.
cmake --preset release -DRACER_WERROR=ON -DRACER_LTO=OFF
cmake --build --preset release --parallel "$jobs"
ctest --preset release --parallel "$jobs"

echo "== sanitizer build and tests"
cmake --preset asan -DRACER_WERROR=ON
cmake --build --preset asan --parallel "$jobs"
ctest --preset asan --parallel "$jobs"
