#!/usr/bin/env bash
# The hreflang group's page pass against the floor, each benchmark in its
# own process so each peak RSS is its own; then the site stage alone.
# Prints the time ratio (held to at most 2 times the floor), the site stage
# time (held under one second) and the memory the collected facts add,
# per page.
#   bench/checks_pass/hreflang_ratio.sh [build folder]
set -euo pipefail
BUILD="${1:-build}"
BIN="$BUILD/bench/hreflang_bench"
if [ -z "${ZELTO_BENCH_DIR:-}" ]; then
  export ZELTO_BENCH_DIR="$(mktemp -d)"
  trap 'rm -rf "$ZELTO_BENCH_DIR"' EXIT
fi
"$BIN" --benchmark_filter=BM_MakeHreflangSite >/dev/null
run() {
  "$BIN" --benchmark_filter="^$1/" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"], b["peak_rss_MiB"], b.get("findings", 0))'
}
read -r ft fr _ < <(run BM_HreflangFloor)
read -r ht hr hfind < <(run BM_HreflangPass)
read -r at ar afind < <(run BM_HreflangAfter)
python3 - "$ft" "$fr" "$ht" "$hr" "$hfind" "$at" "$ar" "$afind" <<'PY'
import sys
ft, fr, ht, hr, hfind, at, ar, afind = map(float, sys.argv[1:])
tr = ht / ft
per_page = (hr - fr) * 1024 * 1024 / 10000
print(f"page pass, 10,000 pages x 10 alternates: floor {ft:.0f} ms, {fr:.1f} MiB; hreflang {ht:.0f} ms, {hr:.1f} MiB, {hfind:.0f} findings")
print(f"  time {tr:.2f}x the floor (limit 2x): {'ok' if tr <= 2 else 'OVER'}")
print(f"  peak RSS {hr / fr:.3f}x the floor; the facts add {per_page:.0f} bytes per page")
print(f"site stage alone: {at:.0f} ms (limit 1000 ms): {'ok' if at < 1000 else 'OVER'}, {ar:.1f} MiB peak RSS, {afind:.0f} findings")
PY
