#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg, runs fermalux-cli from / and removes the
# package again, failing when anything of it is left behind. Needs root; changes the system's
# package set for the duration (the package must not be installed before).
#
#   scripts/check-package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

[[ $(id -u) -eq 0 ]] || { echo "check-package: run as root (dpkg -i)" >&2; exit 1; }
if dpkg-query -W -f='${Status}' fermalux 2>/dev/null | grep -q "install ok installed"; then
    echo "check-package: fermalux is installed already; remove it first" >&2
    exit 1
fi

cmake --preset package >/dev/null
cmake --build --preset package
cpack --preset package
deb=$(ls -t build/package/fermalux_*_amd64.deb | head -n1)

work=$(mktemp -d "${TMPDIR:-/tmp}/fmx-check-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The system folders a package touches, without the ones dpkg and its triggers keep for themselves.
snapshot() {
    find /usr /etc /var /opt -xdev 2>/dev/null |
        grep -v -E '^/var/(cache|log|tmp)(/|$)|^/var/lib/dpkg/(info|updates|status|triggers|lock)|/__pycache__' |
        sort
}
snapshot >"$work/before"

dpkg -i "$deb"
dpkg -L fermalux >"$work/files"
mkdir "$work/home"
(cd / && HOME="$work/home" XDG_DATA_HOME= XDG_CONFIG_HOME= fermalux-cli templates)
(cd / && HOME="$work/home" XDG_DATA_HOME= XDG_CONFIG_HOME= \
    fermalux-cli calc --template "Default project template" --format csv >/dev/null)
dpkg -r fermalux

snapshot >"$work/after"
if ! diff "$work/before" "$work/after"; then
    echo "check-package: the system differs after dpkg -r (above)" >&2
    exit 1
fi
echo "check-package: $deb installs, runs from / and leaves nothing behind ($(wc -l <"$work/files") paths)"
