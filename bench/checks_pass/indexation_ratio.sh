#!/usr/bin/env bash
# The indexation group's page pass against the floor, each benchmark in its
# own process so each peak RSS is its own; then the link-graph checks.
# Prints the time and peak-RSS ratios and the limits they are held to
# (time at most 4 times the floor, peak RSS within 10 % of it).
#   bench/checks_pass/indexation_ratio.sh [build folder]
set -euo pipefail
BUILD="${1:-build}"
BIN="$BUILD/bench/indexation_bench"
# The stored crawls go to $ZELTO_BENCH_DIR when set (and stay for the next
# run), else to a temporary folder removed at the end.
if [ -z "${ZELTO_BENCH_DIR:-}" ]; then
  export ZELTO_BENCH_DIR="$(mktemp -d)"
  trap 'rm -rf "$ZELTO_BENCH_DIR"' EXIT
fi
"$BIN" --benchmark_filter=BM_MakeSites >/dev/null
run() {
  "$BIN" --benchmark_filter="^$1/" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"], b["peak_rss_MiB"], b.get("findings", 0))'
}
read -r ft fr _ < <(run BM_PassFloor)
read -r it ir ifind < <(run BM_PassIndexation)
read -r gt gr gfind < <(run BM_LinkGraph)
python3 - "$ft" "$fr" "$it" "$ir" "$ifind" "$gt" "$gr" "$gfind" <<'PY'
import sys
ft, fr, it, ir, ifind, gt, gr, gfind = map(float, sys.argv[1:])
tr, rr = it / ft, ir / fr
print(f"page pass, 10,000 pages: floor {ft:.0f} ms, {fr:.1f} MiB; indexation {it:.0f} ms, {ir:.1f} MiB, {ifind:.0f} findings")
print(f"  time {tr:.2f}x the floor (limit 4x): {'ok' if tr <= 4 else 'OVER'}")
print(f"  peak RSS {rr:.3f}x the floor (limit 1.10x): {'ok' if rr <= 1.10 else 'OVER'}")
print(f"link graph, 100,000 pages, 3,000,000 links: {gt:.0f} ms, {gr:.1f} MiB peak RSS, {gfind:.0f} findings")
PY
