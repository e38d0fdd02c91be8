#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds and runs every test: once plain, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
jobs="$(nproc)"

echo "== plain build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== soak: the GUI under a random mix of operations, 3 minutes, fixed seed"
bash soak/run.sh 3 0x50AC

echo "== Debian package: build, install, run, remove"
bash scripts/package-check.sh

echo "== address and undefined-behaviour sanitizers"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPALOMIR_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
# The sanitizer's allocator holds freed memory in quarantine, so resident memory says little
# there: --relaxed-rss leaves it out of the verdict; violations, descriptors and threads count.
echo "== soak under the sanitizers, 2 minutes"
PALOMIR_SOAK_BUILD=build-asan PALOMIR_SOAK_FLAGS=--relaxed-rss ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 bash soak/run.sh 2 0x50AC

echo "== fuzzers, a short bounded run each"
bash fuzz/run.sh 20

echo "== thread sanitizer: workers, the report relay, controller, hotplug and the robustness suites"
# Qt is not instrumented: its raster engine's thread pool shows up with no symbols to suppress
# by name, so interceptor calls made from uninstrumented libraries are ignored; every access
# of our own code stays checked. The suppression file names specific Qt functions only.
tsan_tests=(test_transfer_workers test_script_worker test_report_relay test_usb_controller
            test_sim_hotplug_monitor test_fault_sweep test_hotplug_storm test_file_failures)
tsan_pattern="^($(IFS='|'; echo "${tsan_tests[*]}"))\$"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DPALOMIR_TSAN=ON
cmake --build build-tsan -j"$jobs" --target "${tsan_tests[@]}"
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1" \
    ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 300 -R "$tsan_pattern"
