#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs each one.
#   fuzz/run.sh [SECONDS]   run each target for SECONDS (default 20)
#   FUZZ_RUNS=N fuzz/run.sh run each target for N executions instead
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
CC=clang CXX=clang++ cmake -S . -B fuzz-build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPALOMIR_FUZZ=ON -DPALOMIR_WIDGETS=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build fuzz-build -j"$(nproc)" --target fuzz_find_pattern fuzz_number_parse fuzz_script_line fuzz_script_file fuzz_sim_faults fuzz_labels_file >/dev/null
for target in find_pattern number_parse script_line script_file sim_faults labels_file; do
    work="fuzz-build/corpus/$target"
    mkdir -p "$work"
    if [ -n "${FUZZ_RUNS:-}" ]; then limit=(-runs="$FUZZ_RUNS"); else limit=(-max_total_time="$seconds"); fi
    echo "== fuzz_$target"
    ./fuzz-build/fuzz/fuzz_"$target" "${limit[@]}" -artifact_prefix=fuzz-build/ -print_final_stats=1 \
        "$work" "fuzz/corpus/$target" 2>&1 | grep -E "^(Done|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" || true
    # libFuzzer exits non-zero on a finding; the pipe above hides it, so check for artifacts.
    if compgen -G "fuzz-build/crash-*" >/dev/null || compgen -G "fuzz-build/leak-*" >/dev/null \
        || compgen -G "fuzz-build/timeout-*" >/dev/null; then
        echo "fuzz_$target found a failing input:"; ls fuzz-build/crash-* fuzz-build/leak-* fuzz-build/timeout-* 2>/dev/null
        exit 1
    fi
done
