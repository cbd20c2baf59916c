#!/usr/bin/env bash
# Writes cmake/idle_frame_order.txt, the order in which the linker lays out
# the code an idle frame runs (see frame_order.py), from the program left
# alone under callgrind: with an empty folder and with 200 decks headless,
# and with the main window shown under Xvfb where Xvfb exists; after those,
# the code of the windows bench/idle_cpu.sh opens with druvo_x_hand (each
# program on an Xvfb of its own), so that a window's frame reads its code
# from a few pages too without spreading the main window's. Run it on a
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

source "$here/idle/folders.sh"
decks_200() { write_decks_folder "$1" 200; }
deck_300_commands() { write_deck_folder "$1" 0 300; }
globals_5000() { write_globals_folder "$1" 5000; }

# start NAME WRITER VARIABLE=VALUE...: the program under callgrind on its own
# folder, which the command WRITER writes (given the folder; "-" leaves it
# empty); its pid in $started.
start() {
  local name=$1 writer=$2
  shift 2
  mkdir -p "$work/$name"
  [[ $writer == - ]] || "$writer" "$work/$name"
  env "$@" valgrind --tool=callgrind --dump-instr=yes --callgrind-out-file="$work/$name.out" \
    "$program" --home "$work/$name" >"$work/$name.log" 2>&1 &
  started=$!
  children+=("$started")
  pids+=("$started")
}

# xvfb NAME: an X server of its own; its display number in $display, empty
# when it did not start.
xvfb() {
  local i
  display=
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/$1.display" >"$work/$1.xvfb.log" 2>&1 &
  children+=("$!")
  for ((i = 0; i < 100; i++)); do
    [[ -s $work/$1.display ]] && break
    sleep 0.1
  done
  display=$(<"$work/$1.display")
}

# NAME MODE WRITER: the windows a hand opens, as bench/idle_cpu.sh has them.
cases=(
  "focused focus decks_200"
  "deck_editor editor write_deck_folder"
  "viewer viewer globals_5000"
  "settings settings -"
  "obs obs -"
  "triggers triggers write_deck_folder"
  "commands commands deck_300_commands"
)
hand=$(dirname "$program")/bench/druvo_x_hand
pids=() handled=()
start empty - SDL_VIDEODRIVER=offscreen
start decks decks_200 SDL_VIDEODRIVER=offscreen
if command -v Xvfb >/dev/null; then
  xvfb window
  [[ -n $display ]] && start window decks_200 DISPLAY=":$display" SDL_VIDEODRIVER=x11
  if [[ -x $hand ]]; then
    for entry in "${cases[@]}"; do
      read -r name mode writer <<<"$entry"
      xvfb "$name"
      [[ -n $display ]] || continue
      start "$name" "$writer" DISPLAY=":$display" SDL_VIDEODRIVER=x11
      handled+=("$name $mode $display $started")
    done
  else
    echo "idle_frame_order: no $hand, so only the main window's frames are laid out"
  fi
fi
echo "idle_frame_order: ${#pids[@]} programs under callgrind; ${settle} s of start-up, then ${seconds} s"
sleep "$settle"
for entry in "${handled[@]}"; do
  read -r name mode display pid <<<"$entry"
  "$hand" ":$display" "$pid" "$mode" >>"$work/$name.log" 2>&1 ||
    { echo "idle_frame_order: the hand could not open the $name window ($mode)" >&2; exit 1; }
done
# What opening a window started (a toast, a fade) is over before the profile.
((${#handled[@]} == 0)) || sleep 20
for pid in "${pids[@]}"; do
  kill -0 "$pid" 2>/dev/null || { echo "idle_frame_order: a program ended during start-up" >&2; exit 1; }
  callgrind_control -z "$pid" >/dev/null 2>&1
done
sleep "$seconds"
for pid in "${pids[@]}"; do callgrind_control -d "$pid" >/dev/null 2>&1; done
sleep 2
# The main window's frames first, laid out as alone; the windows' code after.
main=() windows=()
for file in "$work"/*.out.*; do
  case $(basename "$file") in
    empty.out.* | decks.out.* | window.out.*) main+=("$file") ;;
    *) windows+=("$file") ;;
  esac
done
python3 "$here/idle/frame_order.py" "$program" "$work/main.order" "${main[@]}"
cp "$work/main.order" "$work/all.order"
if ((${#windows[@]} > 0)); then
  python3 "$here/idle/frame_order.py" "$program" "$work/windows.order" "${windows[@]}"
  cat "$work/windows.order" >>"$work/all.order"
fi
awk '!seen[$0]++' "$work/all.order" >"$out"
echo "idle_frame_order: wrote $out ($(wc -l <"$out") symbols)"
