#!/usr/bin/env bash
# Fails, naming the files, when a tracked C++ source differs from the style in .clang-format.
#   scripts/check-format.sh        check
#   scripts/check-format.sh --fix  format the differing files in place
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
[[ "${1:-}" == --fix ]] && fix=1
bad=()
while IFS= read -r -d '' f; do
    if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
        bad+=("$f")
        [[ $fix == 1 ]] && clang-format -i "$f"
    fi
done < <(git ls-files -z -- '*.cpp' '*.h' '*.inc')
if [[ ${#bad[@]} -gt 0 && $fix == 0 ]]; then
    echo "These files differ from .clang-format (scripts/check-format.sh --fix formats them):"
    printf '  %s\n' "${bad[@]}"
    exit 1
fi
[[ $fix == 1 && ${#bad[@]} -gt 0 ]] && printf 'formatted %s\n' "${bad[@]}"
exit 0
