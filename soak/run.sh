#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the soak: bash soak/run.sh MINUTES [SEED]
# The program is PALOMIR_SOAK_BIN if set, else palomir-soak of the build folder
# PALOMIR_SOAK_BUILD (default build/), built there first when missing. PALOMIR_SOAK_FLAGS
# adds options, e.g. --relaxed-rss for a sanitizer build. Exits with the soak's exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: bash soak/run.sh MINUTES [SEED]" >&2
    exit 64
fi
build="${PALOMIR_SOAK_BUILD:-build}"
bin="${PALOMIR_SOAK_BIN:-$build/soak/palomir-soak}"
if [[ -z "${PALOMIR_SOAK_BIN:-}" && ! -x "$bin" ]]; then
    [[ -f "$build/CMakeCache.txt" ]] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug
    cmake --build "$build" -j2 --target palomir-soak
fi
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    XDG_RUNTIME_DIR="$(mktemp -d)"
    export XDG_RUNTIME_DIR
fi
chmod 700 "$XDG_RUNTIME_DIR" 2>/dev/null || true
# shellcheck disable=SC2086
exec "$bin" ${PALOMIR_SOAK_FLAGS:-} "$@"
