#!/usr/bin/env bash
# The crawl upload's throughput against sha256sum of the same bytes: a crawl
# folder of SIZE_GB (default 10) pushed to the loopback stand-in of the
# account service (which drops the parts), beside sha256sum reading the
# same files. Prints both times and the throughput ratio.
#
#   bench/share/online_sync/push_bench.sh BUILD [SIZE_GB]
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
SIZE_GB="${2:-10}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/zelto-push-bench.XXXXXX")"
STANDIN_PID=""
cleanup() {
  if [ -n "$STANDIN_PID" ]; then kill "$STANDIN_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

export HOME="$WORK/home" ZELTO_DATA="$WORK/data" ZELTO_RUNS="$WORK/runs" ZELTO_SECRETS_FILE=1
mkdir -p "$HOME" "$ZELTO_DATA" "$ZELTO_RUNS/bench" "$WORK/standin"
RUN="$ZELTO_RUNS/bench"
sqlite3 "$RUN/crawl.sqlite" "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT); CREATE TABLE urls(url TEXT);"
echo '{}' > "$RUN/ledger.json"
for i in $(seq 1 "$SIZE_GB"); do
  head -c 1073741824 /dev/urandom > "$RUN/bodies-$i.zst"
done

python3 "$ROOT/tests/kit/online_standin.py" "$WORK/standin" > "$WORK/standin/port" &
STANDIN_PID=$!
for _ in $(seq 1 100); do [ -s "$WORK/standin/port" ] && break; sleep 0.1; done
PORT="$(head -1 "$WORK/standin/port")"
echo '{"discard_parts": true}' > "$WORK/standin/state.json"
echo "{\"email\": \"bench@example.com\", \"password\": \"right\", \"server\": \"http://127.0.0.1:$PORT\"}" |
  "$BUILD/engine/app/bridge" -m zelto_online_sync link > /dev/null

# Warm the page cache for both runs alike.
cat "$RUN"/* > /dev/null
start=$(date +%s.%N)
"$BUILD/engine/app/bridge" -m zelto_online_sync push bench > "$WORK/push.out"
push=$(echo "$(date +%s.%N) - $start" | bc -l)
start=$(date +%s.%N)
sha256sum "$RUN"/* > /dev/null
sha=$(echo "$(date +%s.%N) - $start" | bc -l)
bytes=$(du -cb "$RUN" | tail -1 | cut -f1)
printf 'bytes %d\npush %.2f s (%.0f MB/s)\nsha256sum %.2f s (%.0f MB/s)\nthroughput ratio push/sha256sum %.2f\n' \
  "$bytes" "$push" "$(echo "$bytes / $push / 1000000" | bc -l)" "$sha" \
  "$(echo "$bytes / $sha / 1000000" | bc -l)" "$(echo "$sha / $push" | bc -l)"
