#!/usr/bin/env bash
# The reading group's page pass (AI reader off) against the floor, each in
# its own process so each peak RSS is its own. Prints the time of both, the
# time ratio, and the peak RSS ratio (held within 10% of the floor).
#   bench/checks_pass/reading_ratio.sh [build folder]
set -euo pipefail
BUILD="${1:-build}"
BIN="$BUILD/bench/reading_bench"
if [ -z "${ZELTO_BENCH_DIR:-}" ]; then
  export ZELTO_BENCH_DIR="$(mktemp -d)"
  trap 'rm -rf "$ZELTO_BENCH_DIR"' EXIT
fi
"$BIN" --benchmark_filter=BM_MakeReadingSite >/dev/null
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
