#!/bin/sh
# Companion apps on Node's ws opening at once against the built program, at
# its own pace and clock (no test harness): 20 from one address and 128 from
# 64, three rounds each, and 48 logging in again round after round. Prints
# each round's count of apps in and closed.
#
#   bench/app_burst.sh [PROGRAM]     (build/druvo by default)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/druvo}
# Debian's node-ws serves; npm's copy only where it is missing.
if ! node "$here/ws_peer/apps.js" --which >/dev/null 2>&1; then
  (cd "$here/ws_peer" && npm ci --no-audit --no-fund)
fi
home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[settings]\r\nopen_tuvimpanel="1.000000"\r\ntuvimpanel_port="%s.000000"\r\n' "$port" >"$home/settings.ini"
SDL_VIDEODRIVER=offscreen "$program" --home "$home" >/dev/null 2>&1 &
pid=$!
# The program listens once it has started.
for _ in $(seq 100); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2).close()" 2>/dev/null && break
  sleep 0.1
done
status=0
for run in "20 1 3" "128 64 3" "48 24 4"; do
  set -- $run
  echo "$1 apps from $2 address(es), $3 rounds:"
  node "$here/ws_peer/apps.js" "$port" "$1" "$2" "" "$3" 0 || status=1
done
exit $status
