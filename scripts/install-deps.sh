#!/usr/bin/env bash
# Installs the Debian packages Fermalux builds with, when they are missing.
# Idempotent and quiet when everything is already there. Needs root (or sudo) only to install.
set -euo pipefail

packages=(cmake ninja-build g++ qt6-base-dev qt6-charts-dev qt6-svg-dev libgif-dev libgtest-dev libgmock-dev
          libbenchmark-dev ccache)
# Desktop integration: the icon renderer (Qt SVG), the validators and the man-page check of the
# test run, and the tools of the Debian package (cpack -G DEB with dpkg-shlibdeps).
packages+=(qt6-svg-dev desktop-file-utils appstream groff-base dpkg-dev)
# The tests read the printed report as a reader sees it (pdftotext, pdftoppm).
packages+=(poppler-utils)
if [[ "${FMX_WITH_FUZZ:-0}" == 1 ]]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
