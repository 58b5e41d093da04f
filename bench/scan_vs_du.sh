#!/usr/bin/env bash
# Runs scan_bench and `du -s` side by side on the same tree (warm cache) and
# prints both CPU times and their ratio, plus the peak memory of scan_bench.
# usage: bench/scan_vs_du.sh BUILD_DIR [ENTRIES]   (default 200000; tree in $TMPDIR)
# Use a Release build without sanitizers: ASan multiplies both CPU time and memory.
set -euo pipefail
build=${1:?build folder}
entries=${2:-200000}
work=$(mktemp -d "${TMPDIR:-/tmp}/kvbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/gen_tree" "$work/tree" "$entries" >/dev/null
du -s "$work/tree" >/dev/null # warm the cache
scan=$("$build/bench/scan_bench" "$work/tree")
echo "$scan"
du_cpu=$( { /usr/bin/time -f '%U %S' du -s "$work/tree" >/dev/null; } 2>&1 | awk '{print $1 + $2}')
scan_cpu=$(echo "$scan" | awk '$1 == "cpu_seconds" {print $2}')
echo "du_cpu_seconds $du_cpu"
awk -v s="$scan_cpu" -v d="$du_cpu" 'BEGIN { if (d > 0) printf "cpu_ratio %.2f\n", s / d; else print "cpu_ratio n/a" }'
