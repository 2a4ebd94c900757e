#!/usr/bin/env bash
# The accessibility group's page pass against the floor (a group that only
# reads and parses every page), each benchmark in its own process so each
# peak RSS is its own. Prints the time ratio and the peak RSS ratio (held
# to within 10% of the floor).
#   bench/checks_pass/accessibility_ratio.sh [build folder]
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
