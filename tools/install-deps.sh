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
    zlib1g-dev
    libgl-dev
    libbenchmark-dev
    fonts-lato
    libxlsxwriter-dev
    libfreexl-dev
    libminizip-dev
    python3-openpyxl
    libsleef-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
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
