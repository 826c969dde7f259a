#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# ./test.sh --sanitize runs the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-sanitize/ (no benchmarks there).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc 2>/dev/null || echo 2)
if [[ "${1:-}" == "--sanitize" ]]; then
    tools/build.sh --sanitize
    # Any report fails the test that made it.
    export ASAN_OPTIONS="detect_leaks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs"
    exit
fi
tools/build.sh
ctest --test-dir build --output-on-failure --parallel "$jobs"
