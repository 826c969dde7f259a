#!/usr/bin/env bash
# Installs what is missing, builds everything and starts Quorin.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
tools/build.sh

if [ -x build/bin/quorin ]; then
    exec build/bin/quorin "$@"
fi

echo "Built:"
for f in build/lib/libfitwell.so build/lib/libpeakwise.so build/bin/algsign; do
    [ -e "$f" ] && echo "  $f"
done
for d in build/tests build/bench; do
    [ -d "$d" ] && find "$d" -maxdepth 1 -type f -executable -printf "  %p\n" | sort
done
echo "The Quorin program itself is not built yet${1:+, so $1 cannot be opened yet}."
exit 0
