#!/usr/bin/env bash
# Installs the Debian packages Fermalux builds with, when they are missing.
# Idempotent and quiet when everything is already there. Needs root (or sudo) only to install.
#
#   scripts/install-deps.sh          install what is missing
#   scripts/install-deps.sh --list   print the package names, one a line (used by check-deps.sh)
#
# FMX_WITH_FUZZ=1 adds the fuzzing compiler. Every package whose files the build reads is named
# here, also when another one on the list would pull it in only as a recommendation: packages are
# installed without recommends, and scripts/check-deps.sh fails when configuring or compiling reads
# a file from a package outside what this list installs.
set -euo pipefail

packages=(
    # Toolchain: compiler, build system, compiler cache, pkg-config (Qt's CMake package looks
    # for xkbcommon through it).
    cmake ninja-build g++ ccache pkgconf
    # Qt: base, charts and SVG (the icon renderer). Qt Charts' CMake package needs Qt OpenGL's
    # (libqt6opengl6-dev, only recommended by qt6-base-dev); Qt Gui's looks for OpenGL, EGL, GLU and
    # xkbcommon.
    qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libgl-dev libegl-dev libglu1-mesa-dev
    libxkbcommon-dev
    # Qt's private headers: the navigation's test switches the platform's accessibility on, as a
    # screen reader does, to hear what the program announces.
    qt6-base-private-dev
    # The C++ formatter (scripts/check-format.sh keeps every source in the .clang-format style).
    clang-format
    # Qt's translation tools (lupdate, lrelease).
    qt6-l10n-tools
    # Qt's own texts (message box buttons, file and print dialogs) in the user's language; the
    # tests check the Dutch buttons.
    qt6-translations-l10n
    # The report's GIF charts.
    libgif-dev
    # The .xlsx output of batch runs; its headers include zlib's, which it does not depend on.
    libxlsxwriter-dev zlib1g-dev
    # The risk analysis's PERT and normal quantiles (Boost.Math, headers only: no run-time package).
    libboost-dev libboost1.74-dev
    # Tests and benchmarks; the desktop program's screenshots run under a virtual X server and the
    # report's PDF output is read back with poppler's tools.
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth poppler-utils
    # Desktop integration: the validators and the man-page check of the test run, and the tools of
    # the Debian package (cpack -G DEB with dpkg-shlibdeps).
    desktop-file-utils appstream groff-base dpkg-dev
)
if [[ "${FMX_WITH_FUZZ:-0}" == 1 ]]; then
    # clang with its sanitizer run-times; configuring with clang also picks up LLVM's binary tools
    # and linker (llvm-ar, ld.lld) when they are there, so they are named too.
    packages+=(clang libclang-rt-14-dev llvm lld)
fi

if [[ "${1:-}" == --list ]]; then
    printf '%s\n' "${packages[@]}"
    exit 0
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
