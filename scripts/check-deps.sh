#!/usr/bin/env bash
# Checks that scripts/install-deps.sh names every Debian package the build reads.
#
#   scripts/check-deps.sh [BUILD_DIR...]
#
# Configures the project afresh in a temporary folder with CMake's trace, and collects every
# system file the configuration read (CMake packages and modules, found libraries, headers and
# programs) and, from the given build folders, every system header the compiler included (Ninja's
# dependency log). Each file is mapped to the package that owns it. The check fails, naming the
# file and the package, when a package is outside the dependency closure (Depends and Pre-Depends,
# no recommends) of the install list plus the packages every Debian system has (priority
# "required"). A build on a machine where such a package happened to be installed would break on
# a fresh one. FMX_WITH_FUZZ=1 adds the fuzzing configuration (clang) to the check.
#
# Run it whenever the package list or a find_package/find_library changes; CI runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd -P)

work=$(mktemp -d "${TMPDIR:-/tmp}/fmx-check-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- the packages the install list brings in ---------------------------------------------------
listing=$(scripts/install-deps.sh --list) || { echo "check-deps: scripts/install-deps.sh --list failed" >&2; exit 1; }
mapfile -t listed <<<"$listing"
mapfile -t base < <(dpkg-query -W -f='${Package} ${Priority} ${Essential}\n' |
                    awk '$2 == "required" || $3 == "yes" { print $1 }')
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "${listed[@]}" "${base[@]}" 2>/dev/null |
    grep -v '^ ' | tr -d '<>' | sed 's/:.*//' | sort -u >"$work/allowed"
printf '%s\n' "${listed[@]}" "${base[@]}" | sort -u >>"$work/allowed"
sort -u -o "$work/allowed" "$work/allowed"

# --- the files the build reads -----------------------------------------------------------------
configure() { # NAME, extra cmake arguments...
    local name=$1
    shift
    if ! cmake -S "$root" -B "$work/$name" -G Ninja -DFMX_WARNINGS_AS_ERRORS=ON "$@" \
        --trace-format=json-v1 --trace-redirect="$work/$name.trace" >"$work/$name.log" 2>&1; then
        cat "$work/$name.log" >&2
        echo "check-deps: configuring ($name) failed; the first error above names what is missing" >&2
        exit 1
    fi
    # Every file whose CMake code ran, every found file in the cache, every absolute system path
    # the generated build uses (compilers, tools, libraries, include folders).
    grep -o '"file":"[^"]*"' "$work/$name.trace" | sed 's/^"file":"//; s/"$//'
    sed -n 's/^[A-Za-z_0-9]*:\(FILEPATH\|PATH\|INTERNAL\)=\(\/.*\)$/\2/p' "$work/$name/CMakeCache.txt"
    grep -oE '(^|[ =;"])/(usr|lib|bin|etc|opt)/[^ ;:"$]*' "$work/$name/build.ninja" | sed 's/^[ =;"]//'
}
{
    configure release -DCMAKE_BUILD_TYPE=Release -DFMX_BUILD_TESTS=ON -DFMX_BUILD_BENCH=ON
    if [[ "${FMX_WITH_FUZZ:-0}" == 1 ]]; then
        configure fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
            -DFMX_BUILD_TESTS=OFF -DFMX_BUILD_BENCH=OFF -DFMX_BUILD_FUZZERS=ON
    fi
    for dir in "$@"; do
        [[ -f "$dir/.ninja_deps" ]] || { echo "check-deps: $dir holds no Ninja build" >&2; exit 1; }
        ninja -C "$dir" -t deps | sed -n 's/^ \+\(\/.*\)$/\1/p'
    done
} | grep -v -e "^$root/" -e "^$work" -e "^/tmp/" | sort -u >"$work/paths"

# Each path as written, resolved, and in its unmerged /lib or /bin spelling: the package database
# may know any of them.
while IFS= read -r p; do
    [[ -e "$p" ]] || continue
    printf '%s\t%s\n' "$p" "$p"
    r=$(readlink -f "$p")
    [[ "$r" != "$p" ]] && printf '%s\t%s\n' "$p" "$r"
    case "$r" in /usr/lib/* | /usr/bin/* | /usr/sbin/*) printf '%s\t%s\n' "$p" "${r#/usr}" ;; esac
done <"$work/paths" | sort -u >"$work/spellings"

cut -f2 "$work/spellings" | sort -u | xargs -r -d '\n' dpkg-query -S 2>/dev/null |
    grep -v '^diversion by' | sed 's/^\(.*\): \(\/.*\)$/\2\t\1/' >"$work/owners" || true

# For each path: its owners over every spelling; fine when one of them is allowed.
awk -F '\t' '
    FILENAME == ARGV[1] { allowed[$1] = 1; next }
    FILENAME == ARGV[2] { n = split($2, pk, ", "); for (i = 1; i <= n; i++) { sub(/:.*/, "", pk[i]); owners[$1] = owners[$1] " " pk[i] } next }
    { all[$1] = all[$1] owners[$2] }
    END {
        bad = 0
        for (p in all) {
            n = split(all[p], pk, " ")
            if (n == 0) continue # not from a package (made by a maintainer script or by hand)
            ok = 0
            for (i = 1; i <= n; i++) if (pk[i] in allowed) ok = 1
            if (!ok) { printf "check-deps: %s comes from %s, which scripts/install-deps.sh does not install\n", p, pk[1]; bad = 1 }
        }
        exit bad
    }' "$work/allowed" "$work/owners" "$work/spellings" >"$work/report" || {
    sort "$work/report" >&2
    echo "check-deps: add the package(s) above to scripts/install-deps.sh" >&2
    exit 1
}
echo "check-deps: $(wc -l <"$work/paths") system files read by the build, all from packages scripts/install-deps.sh installs"
