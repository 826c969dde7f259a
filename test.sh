#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# ./test.sh --sanitize runs the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-sanitize/ (no benchmarks there).
# --no-build runs the tests of the tree as it was last built (CI times the
# build and the tests as steps of their own).
set -euo pipefail
cd "$(dirname "$0")"
sanitize=0
build=1
for arg in "$@"; do
    case "$arg" in
        --sanitize) sanitize=1 ;;
        --no-build) build=0 ;;
        *) echo "usage: $0 [--sanitize] [--no-build]" >&2; exit 2 ;;
    esac
done
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc 2>/dev/null || echo 2)
if [[ $build == 1 ]]; then
    tools/install-deps.sh
fi
if [[ $sanitize == 1 ]]; then
    if [[ $build == 1 ]]; then tools/build.sh --sanitize; fi
    # Any report fails the test that made it.
    export ASAN_OPTIONS="detect_leaks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs"
    exit
fi
if [[ $build == 1 ]]; then tools/build.sh; fi
ctest --test-dir build --output-on-failure --parallel "$jobs"
