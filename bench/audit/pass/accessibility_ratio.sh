#!/usr/bin/env bash
# The accessibility group's page pass against the floor (a group that only
# reads and parses every page), each benchmark in its own process so each
# peak RSS is its own. Prints the time ratio and the peak RSS ratio (held
# to within 10% of the floor).
#   bench/audit/pass/accessibility_ratio.sh [build folder]
set -euo pipefail
BUILD="${1:-build}"
BIN="$BUILD/bench/accessibility_bench"
if [ -z "${ZELTO_BENCH_DIR:-}" ]; then
  export ZELTO_BENCH_DIR="$(mktemp -d)"
  trap 'rm -rf "$ZELTO_BENCH_DIR"' EXIT
fi
"$BIN" --benchmark_filter=BM_MakeAccessibilitySite >/dev/null
run() {
  "$BIN" --benchmark_filter="^$1/" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"], b["peak_rss_MiB"], b.get("findings", 0), b.get("elements", 0))'
}
read -r ft fr _ el < <(run BM_AccessibilityFloor)
read -r at ar afind _ < <(run BM_AccessibilityPass)
python3 - "$ft" "$fr" "$at" "$ar" "$afind" "$el" <<'PY'
import sys
ft, fr, at, ar, afind, el = map(float, sys.argv[1:])
print(f"page pass, 10,000 pages of {el:.0f} elements: floor {ft:.0f} ms, {fr:.1f} MiB; accessibility {at:.0f} ms, {ar:.1f} MiB, {afind:.0f} findings")
print(f"  time {at / ft:.2f}x the floor")
print(f"  peak RSS {ar / fr:.3f}x the floor (limit 1.10x): {'ok' if ar <= fr * 1.10 else 'OVER'}")
PY
"$BIN" --benchmark_filter='^BM_AccessibilityShares/' --benchmark_format=json 2>/dev/null |
  python3 -c '
import json, sys
b = json.load(sys.stdin)["benchmarks"][0]
shares = sorted(((k[6:], v) for k, v in b.items() if k.startswith("share_")), key=lambda x: -x[1])
print("  the share of each check in %.0f ms over the first 1,000 pages, largest first:" % b["total_ms"])
cells = [f"{k:8s}{v * 100:5.1f}%" for k, v in shares]
for i in range(0, len(cells), 6):
    print("    " + "   ".join(cells[i:i + 6]))
'
for big in Deep Wide; do
  # The one-page crawls print their own summaries: the figures go to a file.
  "$BIN" --benchmark_filter="^BM_Accessibility$big/" --benchmark_out="$ZELTO_BENCH_DIR/$big.json" \
    --benchmark_out_format=json >/dev/null 2>&1
  python3 -c '
import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
name = b["name"].split("/")[0]
print("  %s: %.0f ms, %.1f MiB, %d findings" % (name, b["real_time"], b["peak_rss_MiB"], b["findings"]))
' "$ZELTO_BENCH_DIR/$big.json"
done
