#!/usr/bin/env bash
# Configures and builds everything in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Configure every time: cheap when nothing changed, and it picks up edits of
# the CMake lists (a new folder must be listed in its parent's CMakeLists.txt).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build build --parallel "$jobs"
