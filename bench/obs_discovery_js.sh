#!/bin/sh
# OBS discovery by the program beside obs-websocket-js, in interleaved
# rounds: one fake OBS (bench/obs_fake, 100 scenes x 30 items) in a process
# of its own serves both, the program at its own pace (druvo_bench's
# BM_obs_discovery_own_process) and Node (bench/obs_peer/discover.js), one
# timed discovery a round each. Prints every round's wall and CPU time
# (the clients' own: the fake's is in neither), the program's wall time over
# Node's, then the medians. With a second binary (an older build), its
# program runs in every round too:
#
#   bench/obs_discovery_js.sh [ROUNDS] [BENCH_BINARY] [OLD_BENCH_BINARY]
#
# Each round's clients are new processes that discover once, as a client
# does when it connects; WARM_UPS=N makes each first discover N times
# untimed (Node's compiler has settled by the third). FAKE names another
# fake OBS binary to serve from. Under taskset the fake gets the last of
# the allowed cores and the clients the others.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-16}
bench=${2:-build-bench/bench/druvo_bench}
old=${3:-}
warm_ups=${WARM_UPS:-0}
fake=${FAKE:-"$(dirname "$bench")/druvo_obs_fake"}
if [ ! -d "$here/obs_peer/node_modules/obs-websocket-js" ]; then
  (cd "$here/obs_peer" && npm ci --no-audit --no-fund)
fi
cores=$(python3 -c 'import os; c = sorted(os.sched_getaffinity(0)); print(c[-1], ",".join(map(str, c[:-1] or c)))')
fake_core=${cores% *}
client_cores=${cores#* }
out=$(mktemp -d)
fake_pid=
cleanup() {
  [ -n "$fake_pid" ] && kill "$fake_pid" 2>/dev/null
  rm -rf "$out"
}
trap cleanup EXIT
taskset -c "$fake_core" "$fake" >"$out/fake" &
fake_pid=$!
i=0
while ! grep -q '^port' "$out/fake" 2>/dev/null; do
  i=$((i + 1))
  [ "$i" -le 100 ] || { echo "the fake OBS did not start" >&2; exit 1; }
  sleep 0.1
done
port=$(sed -n 's/^port //p' "$out/fake")

program() {  # label binary
  DRUVO_OBS_FAKE_PORT=$port DRUVO_OBS_WARM_UPS=$warm_ups taskset -c "$client_cores" "$2" \
    --benchmark_filter='BM_obs_discovery_own_process' --benchmark_format=csv 2>/dev/null >"$out/one.csv"
  grep '^name' "$out/one.csv" >"$out/header.csv" || true
  grep '^"BM_' "$out/one.csv" | sed "s/^/$1,$round,/" >>"$out/program.csv"
}
i=1
while [ "$i" -le "$rounds" ]; do
  round=$i
  [ -n "$old" ] && program old "$old"
  program new "$bench"
  (cd "$here/obs_peer" && taskset -c "$client_cores" node discover.js "$port" "$warm_ups") | sed "s/^/$round /" >>"$out/node.txt"
  i=$((i + 1))
done

python3 - "$out/program.csv" "$out/header.csv" "$out/node.txt" <<'PY'
import csv, statistics, sys
header = next(csv.reader(open(sys.argv[2])))
col = {n: header.index(n) + 2 for n in ("wall_ms", "cpu_ms", "idle_ms", "frames")}
runs = {}
for row in csv.reader(open(sys.argv[1])):
    runs.setdefault(row[0], {})[int(row[1])] = {n: float(row[c]) for n, c in col.items()}
node = {}
for line in open(sys.argv[3]):
    f = line.split()
    node[int(f[0])] = {"wall_ms": float(f[2]), "cpu_ms": float(f[4]), "requests": int(f[6])}
labels = [l for l in ("old", "new") if l in runs]
head = "round"
for l in labels:
    head += f"  {l + ' wall':>9} {'cpu':>6} {'idle':>6} {'frames':>6} {'/js':>5} {'cpu/js':>6}"
print(head + f"  {'js wall':>8} {'cpu':>6}")
ratios = {l: [] for l in labels}
for r in sorted(node):
    line = f"{r:5}"
    for l in labels:
        p = runs[l].get(r)
        if p is None:
            line += " " * 45
            continue
        ratio = p["wall_ms"] / node[r]["wall_ms"]
        ratios[l].append(ratio)
        cpu_ratio = p["cpu_ms"] / node[r]["cpu_ms"]
        line += f"  {p['wall_ms']:9.1f} {p['cpu_ms']:6.1f} {p['idle_ms']:6.1f} {p['frames']:6.0f} {ratio:5.2f} {cpu_ratio:6.2f}"
    print(line + f"  {node[r]['wall_ms']:8.1f} {node[r]['cpu_ms']:6.1f}")
med = lambda xs: statistics.median(xs) if xs else float("nan")
js_wall = med([n["wall_ms"] for n in node.values()])
js_cpu = med([n["cpu_ms"] for n in node.values()])
for l in labels:
    wall = med([p["wall_ms"] for p in runs[l].values()])
    cpu = med([p["cpu_ms"] for p in runs[l].values()])
    idle = med([p["idle_ms"] for p in runs[l].values()])
    print(f"{l}: median wall {wall:.1f} ms ({wall / js_wall:.2f}x js), cpu {cpu:.1f} ms ({cpu / js_cpu:.2f}x js), "
          f"idle {idle:.1f} ms; wall/js per round {min(ratios[l]):.2f}-{max(ratios[l]):.2f}, "
          f"{sum(x <= 0.8 for x in ratios[l])} of {len(ratios[l])} rounds at most 0.80")
print(f"js: median wall {js_wall:.1f} ms, cpu {js_cpu:.1f} ms; {len(node)} rounds, "
      f"{sorted({n['requests'] for n in node.values()})} requests")
PY
