#!/usr/bin/env bash
# Builds the release preset and runs fermalux_bench and fermalux_bench_persistence, printing the median of each benchmark.
# Extra arguments go to the benchmark binary (for example --benchmark_filter=BM_dmCalcBGX).
#
#   scripts/run-bench.sh --batch [ROWS] [RISK_ROWS]
#       times fermalux-cli batch instead: ROWS rows (default 10000) of the default template with five
#       edits each, with --jobs 1 and --jobs 2 (elapsed time, speed-up, peak memory of the largest
#       process from /usr/bin/time -v, processor time of all processes), then RISK_ROWS rows (default 1000) with --risk --runs 1000 and
#       --jobs 2. FMX_BENCH_REPEAT (default 3) runs each and prints the median.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == --batch ]]; then
    rows=${2:-10000}
    riskRows=${3:-1000}
    repeat=${FMX_BENCH_REPEAT:-3}
    cmake --preset release >/dev/null
    cmake --build --preset release --target fermalux-cli fmx_installation_data >/dev/null
    cli=build/release/bin/fermalux-cli
    work=$(mktemp -d "${TMPDIR:-/tmp}/fmx-bench-batch.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/data" # the programs' data folder (USEDIR) must exist
    table() { # ROWS FILE: five edits per row, every row different
        awk -v n="$1" 'BEGIN {
            print "id,template,BiomassIn.SubstrateCosubList[1].Msub_i,BiomassIn.SubstrateCosubList[1].Relcost_i," \
                  "ExploitationIn.financial_aspects_perinterest,ExploitationIn.energy_production_relpriceelec," \
                  "ExploitationIn.financial_aspects_relperscost"
            for (i = 0; i < n; i++)
                printf "farm-%d,Default project template,%d,%.1f,%.2f,%.3f,%.1f\n", i, 400 + i % 1500,
                       15 + i % 20, 2 + (i % 50) / 10, 0.05 + (i % 30) / 200, 10 + i % 15
        }' >"$2"
    }
    # Prints "SECONDS PEAK_MB CPU_SECONDS" of one run (the exit code 2 of failed rows counts as a finished run).
    timed() {
        rm -f "$work/out.csv" "$work/out.csv.partial"
        /usr/bin/time -v -o "$work/time.txt" "$cli" "USEDIR:$work/data" batch "$@" 2>/dev/null || [[ $? -eq 2 ]]
        awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
                    /Maximum resident set size/ { kb = $2 }
                    /(User|System) time \(seconds\)/ { cpu += $2 }
                    END { printf "%.2f %.0f %.2f\n", s, kb / 1024, cpu }' "$work/time.txt"
    }
    median() { sort -n | awk '{ a[NR] = $0 } END { print a[int((NR + 1) / 2)] }'; }
    run() { # LABEL ARGS...: the median time and the highest peak of FMX_BENCH_REPEAT runs
        local label=$1
        shift
        local results=()
        for ((r = 0; r < repeat; r++)); do results+=("$(timed "$@")"); done
        local seconds peak cpu
        seconds=$(printf '%s\n' "${results[@]}" | cut -d' ' -f1 | median)
        peak=$(printf '%s\n' "${results[@]}" | cut -d' ' -f2 | sort -n | tail -1)
        cpu=$(printf '%s\n' "${results[@]}" | cut -d' ' -f3 | median)
        # The processor time of all processes tells how much a busy machine stretched the run.
        printf '%-40s %8.2f s  cpu %8.2f s  peak %5d MB\n' "$label" "$seconds" "$cpu" "$peak" >&2
        echo "$seconds"
    }
    echo "load: $(uptime)" >&2
    table "$rows" "$work/farms.csv"
    one=$(run "$rows rows, --jobs 1" --in "$work/farms.csv" --out "$work/out.csv" --jobs 1)
    two=$(run "$rows rows, --jobs 2" --in "$work/farms.csv" --out "$work/out.csv" --jobs 2)
    awk -v a="$one" -v b="$two" 'BEGIN { printf "speed-up of --jobs 2: %.2fx\n", a / b }' >&2
    table "$riskRows" "$work/risk.csv"
    run "$riskRows rows, --risk --runs 1000, --jobs 2" --in "$work/risk.csv" --out "$work/out.csv" --jobs 2 \
        --risk --runs 1000 >/dev/null
    exit 0
fi
cmake --preset release >/dev/null
cmake --build --preset release --target fermalux_bench fermalux_bench_persistence >/dev/null
for bench in fermalux_bench fermalux_bench_persistence; do
build/release/bench/$bench --benchmark_repetitions=15 --benchmark_report_aggregates_only=true \
    --benchmark_filter="${FMX_BENCH_FILTER:-.}" "$@" 2>/dev/null | grep -E '^(Benchmark|-|BM_.*_median)'
done
