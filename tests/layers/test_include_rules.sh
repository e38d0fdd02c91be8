#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layer rules, checked from the sources: which folders each folder may not include.
# Only the link layer (and the tests, benchmarks and fuzzers) may name the simulator.
# The build enforces the same through per-folder include roots; this check names the
# offending line, and covers what the build cannot see (headers nobody compiles yet).
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root"

declare -A forbidden=(
    [res]="platform usb sim drive views app cli link python"
    [platform]="usb sim drive views app cli link python"
    [usb]="sim drive views app cli link python"
    [sim]="drive views app cli link python"
    [drive]="sim views app cli link python"
    [views]="sim app cli link python"
    [app]="sim cli python"
    [cli]="sim views app python"
    [link]="drive views app cli python"
    [python]="sim views app cli"
)

status=0
for folder in "${!forbidden[@]}"; do
    [ -d "$folder" ] || continue
    for other in ${forbidden[$folder]}; do
        if hits=$(grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$other/" \
                       "$folder"/*.h "$folder"/*.cpp 2>/dev/null); then
            echo "$folder/ may not include $other/:"
            echo "$hits" | sed 's/^/    /'
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "include rules hold"
exit $status
