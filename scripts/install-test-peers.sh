#!/bin/sh
# Installs the npm peers the tests run against (Node's ws, the companion
# apps' own WebSocket library) when they are missing or their lock changed.
# Node comes from the Debian package list; npm is a package of its own on
# Debian but part of other builds of nodejs, so it is installed only where
# no npm is found.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
peer="$here/../bench/ws_peer"
if ! command -v npm >/dev/null 2>&1; then
  if [ "$(id -u)" != 0 ]; then
    echo "npm is missing. Run as root:" >&2
    echo "  apt-get install -y --no-install-recommends npm" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends npm
fi
installed="$peer/node_modules/.package-lock.json"
if [ -f "$installed" ] && [ ! "$peer/package-lock.json" -nt "$installed" ]; then exit 0; fi
cd "$peer" && npm ci --no-audit --no-fund </dev/null
