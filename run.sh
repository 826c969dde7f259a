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
for f in build/lib/libfitwell.so build/lib/libpeakwise.so build/bin/algsign \
         build/bin/alg_config.json build/bin/alg_config.sig; do
    if [ -e "$f" ]; then
        echo "  $f"
    fi
done
for d in build/tests build/bench; do
    if [ -d "$d" ]; then
        find "$d" -maxdepth 1 -type f -executable -printf "  %p\n" | sort
    fi
done
echo "The Quorin program itself is not built yet${1:+, so $1 cannot be opened yet}."
exit 0
