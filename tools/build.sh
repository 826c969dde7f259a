#!/usr/bin/env bash
# Configures (once) and builds everything in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
# Configure every time: cheap when nothing changed, and it picks up new test
# and benchmark folders.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build build --parallel "$jobs"
