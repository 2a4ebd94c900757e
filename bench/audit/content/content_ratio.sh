#!/usr/bin/env bash
# The structured data, duplicate content and language groups' page pass over
# 10,000 stored pages against the floor, from checks_content_bench (each
# audit in its own process; floor, the three groups and each group alone
# alternated in every round, the fastest of each kept). Prints each time
# against the floor and the limit the three groups are held to: at most 3
# times the floor plus the language tool's own run. The tool reads its
# batches while the pass goes on, so its run overlaps the pass's elapsed
# time and cannot be taken out of it; the limit is judged on processor time
# (the pass's own, the tool's child process left out), and the elapsed time
# is printed beside it.
#   bench/audit/content/content_ratio.sh [build folder]
set -euo pipefail
BUILD="${1:-build}"
BIN="$BUILD/bench/checks_content_bench"
OUT="$(mktemp)"
trap 'rm -f "$OUT"' EXIT
"$BIN" --benchmark_filter=BM_ContentGroupsAgainstFloor --benchmark_out="$OUT" \
  --benchmark_out_format=json >/dev/null 2>&1
python3 - "$OUT" <<'PY'
import json, sys
b = json.load(open(sys.argv[1]))["benchmarks"][0]
floor, groups, tool = b["floor_s"], b["groups_s"], b["tool_s"]
print(f"page pass, 10,000 pages (fastest of 3 alternated rounds): floor {floor:.2f} s")
for name in ("schema_markup", "duplicates", "language"):
    s = b[name + "_s"]
    print(f"  {name} alone {s:.2f} s, {s / floor:.2f}x the floor")
cpu = b["cpu_ratio_less_tool"]
ok = "ok" if cpu <= 3 else "OVER"
print(f"  the three groups {groups:.2f} s elapsed ({groups / floor:.2f}x the floor), "
      f"the language tool's processor time {tool:.2f} s alongside")
print(f"  processor time without the tool {cpu:.2f}x the floor's (limit 3x): {ok}")
print(f"  peak RSS {b['groups_rss_MiB']:.1f} MiB against {b['floor_rss_MiB']:.1f} MiB "
      f"({b['facts_KiB_per_page']:.1f} KiB a page more); {b['findings']:.0f} findings")
PY
