#!/bin/sh
# The app server's broadcast beside Node's ws, in interleaved rounds, and
# the medians of each side's figures. With a second binary (an older
# build), its app server runs in every round too:
#
#   bench/app_server_ws.sh [ROUNDS] [BENCH_BINARY] [OLD_BENCH_BINARY]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-5}
bench=${2:-build-bench/bench/druvo_bench}
old=${3:-}
if [ ! -d "$here/ws_peer/node_modules/ws" ]; then
  (cd "$here/ws_peer" && npm ci --no-audit --no-fund)
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() {  # label binary filter
  "$2" --benchmark_filter="$3" --benchmark_format=csv 2>/dev/null >"$out/one.csv"
  grep '^name' "$out/one.csv" >"$out/header.csv" || true
  grep '^"BM_' "$out/one.csv" | sed "s/^/$1,/" >>"$out/all.csv"
}
i=1
while [ "$i" -le "$rounds" ]; do
  [ -n "$old" ] && run old "$old" 'BM_app_server_broadcast_druvo'
  run new "$bench" 'BM_app_server_broadcast_druvo'
  run ws "$bench" 'BM_app_server_broadcast_ws'
  i=$((i + 1))
done
# The counters' columns, by their names in the CSV header.
python3 - "$out/all.csv" "$out/header.csv" <<'PY'
import csv, statistics, sys
rows = list(csv.reader(open(sys.argv[1])))
header = next(csv.reader(open(sys.argv[2])))
names = ["cpu_us_per_broadcast", "user_us_per_broadcast", "system_us_per_broadcast", "first_p50_us", "last_p50_us", "last_p99_us", "delivered"]
cols = {n: header.index(n) + 1 for n in names if n in header}
by = {}
for row in rows:
    by.setdefault(row[0], []).append(row)
ws = {n: statistics.median(float(r[c]) for r in by.get("ws", [])) for n, c in cols.items()} if "ws" in by else {}
for label in ("old", "new", "ws"):
    if label not in by:
        continue
    line = [f"{label:4}"]
    for n, c in cols.items():
        values = sorted(float(r[c]) for r in by[label])
        med = statistics.median(values)
        ratio = f" ({med / ws[n]:.2f}x ws)" if ws and label != "ws" and n != "delivered" and ws[n] else ""
        line.append(f"{n} {med:.1f} [{values[0]:.1f}-{values[-1]:.1f}]{ratio}")
    print("  ".join(line))
print(f"{len(by.get('ws', []))} rounds, medians [min-max]")
PY
