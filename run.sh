#!/usr/bin/env bash
# Installs what is missing, builds the program and starts Quorin, opening FILE
# when one is given.
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display: Quorin is a desktop program and needs a graphical session" >&2
    echo "(DISPLAY or WAYLAND_DISPLAY), or QT_QPA_PLATFORM set (e.g. offscreen)." >&2
    echo "Screenshots without a display: build/bin/screenshots OUTDIR [FILE]" >&2
    exit 1
fi

tools/install-deps.sh
# A configured tree only builds: Ninja re-runs CMake by itself when a
# CMakeLists.txt changed, and the program's target leaves the tests alone.
# A fresh tree is configured first.
if [ -f build/build.ninja ]; then
    # As tools/build.sh: resources with a fixed date, for the compiler cache.
    QT_RCC_SOURCE_DATE_OVERRIDE=1 cmake --build build --target quorin
else
    tools/build.sh
fi

file=()
if [ $# -ge 1 ]; then
    # The program runs from here; a relative path stays the user's.
    file=("$(realpath -m -- "$1")")
fi
exec build/bin/quorin "${file[@]}"
