#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks in release mode and prints the table of ratios (measured / floor).
# Run on a quiet machine: the figures are wall and CPU times.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPALOMIR_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
echo "| benchmark   | measured         | floor            | ratio  | goal   |        |"
echo "|-------------|------------------|------------------|--------|--------|--------|"
for b in build-bench/bench/bench_*; do
    if [ -f "$b" ] && [ -x "$b" ]; then "$b"; fi
done
