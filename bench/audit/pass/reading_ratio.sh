#!/usr/bin/env bash
# The reading group's page pass (AI reader off) against the floor, each in
# its own process so each peak RSS is its own. Prints the time of both, the
# time ratio, and the peak RSS ratio (held within 10% of the floor).
#   bench/audit/pass/reading_ratio.sh [build folder]
set -euo pipefail
BUILD="${1:-build}"
BIN="$BUILD/bench/reading_bench"
if [ -z "${ZELTO_BENCH_DIR:-}" ]; then
  export ZELTO_BENCH_DIR="$(mktemp -d)"
  trap 'rm -rf "$ZELTO_BENCH_DIR"' EXIT
fi
"$BIN" --benchmark_filter='BM_MakeReading(Site|Gsc|Links)' >/dev/null
run() {
  "$BIN" --benchmark_filter="^$1/" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"], b["peak_rss_MiB"], b.get("findings", 0))'
}
read -r ft fr _ < <(run BM_ReadingFloor)
read -r rt rr rfind < <(run BM_ReadingPass)
python3 - "$ft" "$fr" "$rt" "$rr" "$rfind" <<'PY'
import sys
ft, fr, rt, rr, rfind = map(float, sys.argv[1:])
print(f"page pass, 10,000 pages: floor {ft:.0f} ms, {fr:.1f} MiB; reading (reader off) {rt:.0f} ms, {rr:.1f} MiB, {rfind:.0f} findings")
print(f"  time {rt / ft:.2f}x the floor")
print(f"  peak RSS {rr / fr:.3f}x the floor (limit 1.10x): {'ok' if rr <= 1.10 * fr else 'OVER'}")
PY

# 100,000 Search Console rows: the pass with them against the pass without
# (alternated, medians), held under 1.10x.
read -r nt _ _ < <(run BM_ReadingPassNoGsc)
read -r gt _ _ < <(run BM_ReadingPassGsc)
read -r nt2 _ _ < <(run BM_ReadingPassNoGsc)
read -r gt2 _ _ < <(run BM_ReadingPassGsc)
python3 - "$nt" "$gt" "$nt2" "$gt2" <<'PY'
import sys
nt, gt, nt2, gt2 = map(float, sys.argv[1:])
n, g = (nt + nt2) / 2, (gt + gt2) / 2
print(f"with 100,000 Search Console rows: {g:.0f} ms against {n:.0f} ms without, {g / n:.3f}x (limit 1.10x): {'ok' if g <= 1.10 * n else 'OVER'}")
PY
# The site stage over 5,000,000 stored links and a decisions file: the
# reading pass against the floor over the same crawl, and the link walk and
# the unique inlinks count timed apart.
read -r lft lfr _ < <(run BM_ReadingLinksFloor)
read -r lrt lrr _ < <(run BM_ReadingLinksPass)
read -r wt wr _ < <(run BM_Reached)
read -r ut ur _ < <(run BM_UniqueInlinks)
python3 - "$lft" "$lfr" "$lrt" "$lrr" "$wt" "$wr" "$ut" "$ur" <<'PY'
import sys
lft, lfr, lrt, lrr, wt, wr, ut, ur = map(float, sys.argv[1:])
print(f"with 5,000,000 links and decisions.json: floor {lft:.0f} ms, {lfr:.1f} MiB; reading with its site stage {lrt:.0f} ms, {lrr:.1f} MiB")
print(f"  time {lrt / lft:.2f}x the floor, peak RSS {lrr / lfr:.3f}x the floor")
print(f"  reached(): {wt:.0f} ms ({wt / lft:.2f}x the floor), {wr:.1f} MiB peak; unique_inlinks: {ut:.0f} ms ({ut / lft:.2f}x the floor), {ur:.1f} MiB peak")
PY
# Each picker's share of the pass: its time over all pages against reading
# and parsing them.
"$BIN" --benchmark_filter='^BM_PickerShares/' --benchmark_format=json 2>/dev/null |
  python3 -c '
import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
parse = b.pop("parse_ms")
skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index"}
shares = sorted(((k, v) for k, v in b.items() if k not in skip), key=lambda kv: -kv[1])
total = sum(v for _, v in shares)
print(f"pickers over 10,000 pages: {total:.0f} ms in all, against {parse:.0f} ms to read and parse the pages")
for k, v in shares:
    print(f"  {k:18s} {v:8.0f} ms  {v / parse:6.2f}x the parse  {100 * v / total:5.1f}% of the pickers")
'
