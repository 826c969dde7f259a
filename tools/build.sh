#!/usr/bin/env bash
# Configures and builds everything in build/; with --sanitize, the tests
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=build
options=()
if [[ "${1:-}" == "--sanitize" ]]; then
    folder=build-sanitize
    options=(-DQUORIN_SANITIZE=ON -DQUORIN_BENCHMARKS=OFF)
fi
# Configure every time: cheap when nothing changed, and it picks up edits of
# the CMake lists (a new folder must be listed in its parent's CMakeLists.txt).
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" > /dev/null
# Resources compiled with a fixed date instead of each file's checkout time,
# so a fresh clone hits the compiler cache for them too.
export QT_RCC_SOURCE_DATE_OVERRIDE=1
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$folder" --parallel "$jobs"
