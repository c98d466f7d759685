#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60) on its corpus
# in build/fuzz/corpus/<target>. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(json scene_file settings_store track input)

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DRACER_FUZZ=ON -DRACER_TESTS=OFF -DRACER_BENCH=OFF -DRACER_SANITIZE=ON
cmake --build build/fuzz --parallel "$(nproc)" $(printf -- '--target fuzz_%s ' "${targets[@]}")
for target in "${targets[@]}"; do
    mkdir -p "build/fuzz/corpus/$target"
    [ "$target" = scene_file ] && cp assets/scenes/*.json "build/fuzz/corpus/$target/" 2>/dev/null || true
    [ "$target" = track ] && cp assets/tracks/*.json "build/fuzz/corpus/$target/" 2>/dev/null || true
    [ "$target" = input ] && cp assets/input/*.json "build/fuzz/corpus/$target/" 2>/dev/null || true
    echo "== fuzz_$target for ${seconds}s"
    "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 "build/fuzz/corpus/$target"
done
