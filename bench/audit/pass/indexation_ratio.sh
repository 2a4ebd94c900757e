#!/usr/bin/env bash
# The indexation group's page pass against the floor (the same pass with a
# group that only reads and parses every page), each benchmark in its own
# process so each peak RSS is its own, floor and group alternated over
# several rounds (a loaded machine slows rounds, not one side); then the
# page facts in bytes per page, the href checks in links per second and the
# link-graph checks.
# Prints the ratios and the limits they are held to: time at most 4 times
# the floor; facts at most 1 KiB a page; peak RSS growing from 1,000 to
# 10,000 pages by no more than the floor's growth plus the facts; and the
# group's first 55 checks (robots, canonical, base, targets, reachability)
# on their own: time at most 3 times and peak RSS within 10% of the floor.
#   bench/audit/pass/indexation_ratio.sh [build folder] [rounds]
set -euo pipefail
BUILD="${1:-build}"
ROUNDS="${2:-3}"
BIN="$BUILD/bench/indexation_bench"
# The stored crawls go to $ZELTO_BENCH_DIR when set (and stay for the next
# run), else to a temporary folder removed at the end.
if [ -z "${ZELTO_BENCH_DIR:-}" ]; then
  export ZELTO_BENCH_DIR="$(mktemp -d)"
  trap 'rm -rf "$ZELTO_BENCH_DIR"' EXIT
fi
"$BIN" --benchmark_filter=BM_MakeSites >/dev/null
# name -> "cpu_ms real_ms peak_rss_MiB findings bytes_per_page links_per_second"
run() {
  "$BIN" --benchmark_filter="^$1(/|\$)" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys
b=json.load(sys.stdin)["benchmarks"][0]
print(b["cpu_time"], b["real_time"], b.get("peak_rss_MiB", 0), b.get("findings", 0), b.get("bytes_per_page", 0), b.get("links_per_second", 0))'
}
OUT="$(mktemp)"
for r in $(seq "$ROUNDS"); do
  for n in 10000 1000; do
    echo "floor $n $(run "BM_PassFloor/$n")" >>"$OUT"
    echo "group $n $(run "BM_PassIndexation/$n")" >>"$OUT"
  done
  echo "core 10000 $(run "BM_PassIndexationCore/10000")" >>"$OUT"
done
echo "facts 0 $(run BM_FactsBytes)" >>"$OUT"
echo "hrefs 0 $(run BM_Hrefs)" >>"$OUT"
echo "graph 0 $(run BM_LinkGraph)" >>"$OUT"
python3 - "$OUT" <<'PY'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1])]
def runs(kind, n):
    return [list(map(float, r[2:])) for r in rows if r[0] == kind and r[1] == str(n)]
f10, g10, f1, g1 = runs("floor", 10000), runs("group", 10000), runs("floor", 1000), runs("group", 1000)
ratios = [g[0] / f[0] for f, g in zip(f10, g10)]
tr = statistics.median(ratios)
med = lambda xs, i: statistics.median(x[i] for x in xs)
facts = runs("facts", 0)[0][4]
hrefs = runs("hrefs", 0)[0][5]
graph = runs("graph", 0)[0]
print(f"page pass, 10,000 pages (median of {len(ratios)} alternated rounds, CPU time):")
print(f"  floor {med(f10,0):.0f} ms, {med(f10,2):.1f} MiB; indexation {med(g10,0):.0f} ms, {med(g10,2):.1f} MiB, {med(g10,3):.0f} findings")
print(f"  time {tr:.2f}x the floor (rounds: {', '.join(f'{x:.2f}' for x in ratios)}; limit 4x): {'ok' if tr <= 4 else 'OVER'}")
print(f"  peak RSS {med(g10,2) / med(f10,2):.3f}x the floor")
c10 = runs("core", 10000)
cr = statistics.median(c[0] / f[0] for f, c in zip(f10, c10))
rss = med(c10, 2) / med(f10, 2)
print(f"the first 55 checks alone: {med(c10,0):.0f} ms, {med(c10,2):.1f} MiB, {med(c10,3):.0f} findings")
print(f"  time {cr:.2f}x the floor (limit 3x): {'ok' if cr <= 3 else 'OVER'}")
print(f"  peak RSS {rss:.3f}x the floor (limit 1.10x): {'ok' if rss <= 1.10 else 'OVER'}")
grow_f = med(f10, 2) - med(f1, 2)
grow_g = med(g10, 2) - med(g1, 2)
facts_mib = facts * 9000 / 2**20
print(f"page facts: {facts:.0f} bytes a page (limit 1024): {'ok' if facts <= 1024 else 'OVER'}")
print(f"peak RSS 1,000 -> 10,000 pages: floor +{grow_f:.1f} MiB, indexation +{grow_g:.1f} MiB; "
      f"the facts of 9,000 more pages {facts_mib:.1f} MiB; beyond the floor and the facts "
      f"+{grow_g - grow_f - facts_mib:.1f} MiB")
print(f"hrefs, 10,000 pages x 200 links: {hrefs:,.0f} links per second (parsing included)")
print(f"link graph, 100,000 pages, 3,000,000 links: {graph[1]:.0f} ms, {graph[2]:.1f} MiB peak RSS, {graph[3]:.0f} findings")
PY
rm -f "$OUT"
