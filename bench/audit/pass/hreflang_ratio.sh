#!/usr/bin/env bash
# The hreflang group's audit against the floor, each benchmark in its own
# process so each peak RSS is its own; then the site stage alone.
# Prints the page pass time ratio (held to at most 2 times the floor), that
# of the whole audit (page pass and site stage), the site stage time (held
# under one second) and the memory the collected facts add, per page.
# On a busy machine set ZELTO_BENCH_ROUNDS: the floor and the group then run
# alternately that many times and the ratios are the medians of the rounds.
#   bench/audit/pass/hreflang_ratio.sh [build folder]
set -euo pipefail
BUILD="${1:-build}"
BIN="$BUILD/bench/hreflang_bench"
ROUNDS="${ZELTO_BENCH_ROUNDS:-1}"
if [ -z "${ZELTO_BENCH_DIR:-}" ]; then
  export ZELTO_BENCH_DIR="$(mktemp -d)"
  trap 'rm -rf "$ZELTO_BENCH_DIR"' EXIT
fi
"$BIN" --benchmark_filter=BM_MakeHreflangSite >/dev/null
run() {
  "$BIN" --benchmark_filter="^$1/" --benchmark_format=json 2>/dev/null |
    python3 -c 'import json,sys; b=json.load(sys.stdin)["benchmarks"][0]; print(b["real_time"], b["peak_rss_MiB"], b.get("findings", 0), b.get("page_pass_ms", 0))'
}
rounds=()
for ((i = 0; i < ROUNDS; i++)); do
  rounds+=("$(run BM_HreflangFloor) $(run BM_HreflangPass)")
done
read -r at ar afind _ < <(run BM_HreflangAfter)
ROWS="$(printf '%s\n' "${rounds[@]}")" python3 - "$at" "$ar" "$afind" <<'PY'
import os, statistics, sys
at, ar, afind = map(float, sys.argv[1:])
rows = [list(map(float, line.split())) for line in os.environ["ROWS"].splitlines() if line.strip()]
med = statistics.median
ft, fr, _, fp = (med([r[k] for r in rows]) for k in range(4))
ht, hr, hfind, hp = (med([r[k] for r in rows]) for k in range(4, 8))
pr = med([r[7] / r[3] for r in rows])
tr = med([r[4] / r[0] for r in rows])
per_page = (hr - fr) * 1024 * 1024 / 10000
print(f"10,000 pages x 10 alternates, median of {len(rows)} round(s): floor {fp:.0f} ms page pass, {ft:.0f} ms in all, {fr:.1f} MiB; hreflang {hp:.0f} ms page pass, {ht:.0f} ms in all, {hr:.1f} MiB, {hfind:.0f} findings")
print(f"  page pass {pr:.2f}x the floor (limit 2x): {'ok' if pr <= 2 else 'OVER'}")
if len(rows) > 1:
    print("  page pass ratio of each round: " + ", ".join(f"{r[7] / r[3]:.2f}" for r in rows))
print(f"  whole audit with the site stage {tr:.2f}x the floor")
print(f"  peak RSS {hr / fr:.3f}x the floor; the facts add {per_page:.0f} bytes per page")
print(f"site stage alone: {at:.0f} ms (limit 1000 ms): {'ok' if at < 1000 else 'OVER'}, {ar:.1f} MiB peak RSS, {afind:.0f} findings")
PY
