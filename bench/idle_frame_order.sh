#!/usr/bin/env bash
# Writes cmake/idle_frame_order.txt, the order in which the linker lays out
# the code an idle frame runs (see frame_order.py), from the program left
# alone under callgrind: with an empty folder and with 200 decks headless,
# and with the main window shown under Xvfb where Xvfb exists. Run it on a
# Release build (the one bench/idle_cpu.sh measures) after the frame's code
# changed much, then build again: names that are gone only leave their
# functions out of the run, and lld says nothing of them.
#
#   bench/idle_frame_order.sh [path/to/druvo]   (default: build-bench/druvo)
#   ORDER_SETTLE=60 ORDER_SECONDS=10            start-up allowance under
#                                               valgrind, and the window taken
set -euo pipefail

program=${1:-build-bench/druvo}
settle=${ORDER_SETTLE:-60}
seconds=${ORDER_SECONDS:-10}
here=$(cd "$(dirname "$0")" && pwd)
out=$(cd "$here/.." && pwd)/cmake/idle_frame_order.txt

for tool in valgrind callgrind_control python3 nm; do
  command -v "$tool" >/dev/null || { echo "idle_frame_order: $tool is missing" >&2; exit 2; }
done
if [[ ! -x $program ]]; then
  echo "idle_frame_order: no program at $program (build it first)" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/druvo-order-XXXXXX")
children=()
cleanup() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${children[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# DECKS decks of two buttons each, a tile each in the main window.
write_decks() {
  local home=$1 decks=$2 d
  mkdir -p "$home/json"
  {
    printf '{"default": ['
    for ((d = 0; d < decks; d++)); do
      ((d > 0)) && printf ', '
      printf '{"deck_name": "Deck %d", "unique_id": "deck%d", "on": true, "button_list": [' "$d" "$d"
      printf '{"button_id": "A%d", "text": "A", "color": 12632256, "x": 0, "y": 0, "width": 0.1, "height": 0.1, ' "$d"
      printf '"triggers": [], "command_list": [{"cmd": 1}], "release_list": []}]}'
    done
    printf '], "crc_list": {}, "image_list": []}\n'
  } >"$home/json/decks_data.json"
}

# start NAME DECKS VARIABLE=VALUE...: the program under callgrind on its own
# folder; its pid in $started.
start() {
  local name=$1 decks=$2
  shift 2
  mkdir -p "$work/$name"
  ((decks > 0)) && write_decks "$work/$name" "$decks"
  env "$@" valgrind --tool=callgrind --dump-instr=yes --callgrind-out-file="$work/$name.out" \
    "$program" --home "$work/$name" >"$work/$name.log" 2>&1 &
  started=$!
  children+=("$started")
  pids+=("$started")
}

pids=()
start empty 0 SDL_VIDEODRIVER=offscreen
start decks 200 SDL_VIDEODRIVER=offscreen
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  children+=("$!")
  for ((i = 0; i < 100; i++)); do
    [[ -s $work/display ]] && break
    sleep 0.1
  done
  [[ -s $work/display ]] && start window 200 DISPLAY=":$(<"$work/display")" SDL_VIDEODRIVER=x11
fi
echo "idle_frame_order: ${#pids[@]} programs under callgrind; ${settle} s of start-up, then ${seconds} s"
sleep "$settle"
for pid in "${pids[@]}"; do
  kill -0 "$pid" 2>/dev/null || { echo "idle_frame_order: a program ended during start-up" >&2; exit 1; }
  callgrind_control -z "$pid" >/dev/null 2>&1
done
sleep "$seconds"
for pid in "${pids[@]}"; do callgrind_control -d "$pid" >/dev/null 2>&1; done
sleep 2
profiles=()
for file in "$work"/*.out.*; do profiles+=("$file"); done
python3 "$here/idle/frame_order.py" "$program" "$out" "${profiles[@]}"
echo "idle_frame_order: wrote $out"
