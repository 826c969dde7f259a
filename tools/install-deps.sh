#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail

packages=(
    cmake
    ninja-build
    ccache
    lld
    g++
    pkg-config
    qt6-base-dev
    qt6-base-dev-tools
    qt6-charts-dev
    qt6-svg-dev
    libqt6opengl6-dev
    zlib1g-dev
    libgl-dev
    libbenchmark-dev
    fonts-lato
    libxlsxwriter-dev
    libfreexl-dev
    libminizip-dev
    python3-openpyxl
    python3-xlrd
    libsleef-dev
    poppler-utils
    fonts-dejavu-core
    bindfs
)

# One question to dpkg for all of them, and no further process per package:
# a package dpkg does not know at all is only left out of the answer (and
# reported on stderr, which we drop).
declare -A status=()
while read -r name state; do
    [ -n "$name" ] && status[$name]=$state
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    if [ "${status[$p]:-}" != installed ]; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
