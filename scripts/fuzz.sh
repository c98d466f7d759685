#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the engine and the game instrumented for coverage,
# ASan and UBSan with float-cast checks) and runs each for SECONDS (default 60) on a working
# corpus in build/fuzz/corpus/<target>, seeded from fuzz/corpus/<target>. Prints the coverage
# (edges) each target reached. Findings are written to build/fuzz/findings/<target>/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]; FUZZ_JOBS sets the build's parallel jobs (3).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(json scene_file settings_store track vehicle_template ground_materials
                                     vehicle_settings printable_text input)

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DRACER_FUZZ=ON -DRACER_TESTS=OFF -DRACER_BENCH=OFF -DRACER_SANITIZE=ON
cmake --build build/fuzz --parallel "${FUZZ_JOBS:-3}" $(printf -- '--target fuzz_%s ' "${targets[@]}")

summary=()
status=0
for target in "${targets[@]}"; do
    corpus="build/fuzz/corpus/$target"
    findings="build/fuzz/findings/$target"
    mkdir -p "$corpus" "$findings"
    cp -n fuzz/corpus/"$target"/* "$corpus/" 2>/dev/null || true
    echo "== fuzz_$target for ${seconds}s"
    log="build/fuzz/$target.log"
    rc=0
    "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1 || rc=$?
    grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|ERROR|SUMMARY" "$log" || true
    [ "$rc" -eq 0 ] || status=1
    edges=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || echo "?")
    runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo "?")
    found=$(find "$findings" -type f | wc -l)
    summary+=("$(printf '%-18s %6s edges  %9s runs  %s finding(s)' "$target" "$edges" "$runs" "$found")")
done
echo "== coverage"
printf '%s\n' "${summary[@]}"
exit "$status"
