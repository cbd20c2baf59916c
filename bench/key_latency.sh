#!/usr/bin/env bash
# Key to pixels: a key typed into a text box, from the XTest event to the
# changed pixels on the X server, under Xvfb at the program's 60 frames a
# second: the settings window's frame rate box, and a box of a row in the
# middle of the command editor open on 300 commands (opened by druvo_x_hand,
# as bench/idle_cpu.sh opens it). Beside them the floor: a bare Xlib window
# on the same server that repaints on each key. Builds
# nothing: it runs the executables it is given; given more than one (an old
# binary and a new), the runs take turns, so that what the machine does
# meanwhile falls on each alike.
#
#   bench/key_latency.sh [path/to/druvo ...]   (default: build-bench/druvo)
#   KEY_ROUNDS=3 KEY_PRESSES=200               runs of each, keys a run
#   KEY_CPUS=12,13                             the program's core and the
#                                              measurer's (and the server's)
#   KEY_SERVER=1                               with the app server open, so
#                                              that the wait between frames
#                                              is a wait on its socket
#   KEY_WHOLE=1                                every look at the window also
#                                              reads all of it first, as a
#                                              reader of whole pictures does
# The measurer is druvo_key_latency from the first program's build.
# A key waits for the next frame to read it: the keys come at moments
# spread evenly over the frame, and at 60 frames a second that wait alone
# is 8.3 ms at the median and 16.5 ms at p99; the rest is the floor and the
# program's frame until its pixels reach the server. Readings of the whole window in every look
# (KEY_WHOLE) take as long as that rest many times over, on the floor too:
# a measurer that reads all of the window finds its own reads.
set -euo pipefail

programs=("$@")
((${#programs[@]} > 0)) || programs=(build-bench/druvo)
rounds=${KEY_ROUNDS:-3}
presses=${KEY_PRESSES:-200}
cpus=${KEY_CPUS:-}
whole=()
[[ -n ${KEY_WHOLE:-} ]] && whole=(whole)
measurer=$(dirname "${programs[0]}")/bench/druvo_key_latency
hand=$(dirname "${programs[0]}")/bench/druvo_x_hand
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=idle/folders.sh
. "$here/idle/folders.sh"

for program in "${programs[@]}"; do
  if [[ ! -x $program ]]; then
    echo "key_latency: no program at $program (build it first)" >&2
    exit 2
  fi
done
for tool in "$measurer" "$hand"; do
  if [[ ! -x $tool ]]; then
    echo "key_latency: no $tool (build the targets druvo_key_latency and druvo_x_hand)" >&2
    exit 2
  fi
done
if ! command -v Xvfb >/dev/null; then
  echo "key_latency: no Xvfb here" >&2
  exit 2
fi

pin_program=() pin_measurer=()
if [[ -n $cpus ]]; then
  pin_program=(taskset -c "${cpus%%,*}")
  pin_measurer=(taskset -c "${cpus#*,}")
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/druvo-keys-XXXXXX")
children=()
cleanup() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${children[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to descriptor 3.
"${pin_measurer[@]}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
children+=("$!")
for ((i = 0; i < 100; i++)); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
display=:$(<"$work/display")
if [[ $display == : ]]; then
  echo "key_latency: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

echo "Key to pixels under Xvfb, $presses keys a run, $rounds rounds${cpus:+ (program on CPU ${cpus%%,*}, measurer and server on ${cpus#*,})}"
for ((round = 1; round <= rounds; round++)); do
  printf '%-44s ' "round $round, bare Xlib window (the floor)"
  "${pin_measurer[@]}" "$measurer" "$display" floor "$presses" "${whole[@]}"
  for box in settings commands; do
    for program in "${programs[@]}"; do
      home=$(mktemp -d "$work/home-XXXXXX")
      log="$home.log"
      [[ $box == commands ]] && write_deck_folder "$home" 0 300
      if [[ -n ${KEY_SERVER:-} ]]; then
        port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
        printf '[settings]\nopen_tuvimpanel="1"\ntuvimpanel_port="%d"\n' "$port" >"$home/settings.ini"
      fi
      DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_MOUSE_FOCUS_CLICKTHROUGH=1 "${pin_program[@]}" "$program" --home "$home/" >"$log" 2>&1 &
      pid=$!
      children+=("$pid")
      printf '%-44s ' "round $round, $box, $program"
      options=("${whole[@]}")
      if [[ $box == commands ]]; then
        options+=(commands)
        if ! "${pin_measurer[@]}" "$hand" "$display" "$pid" commands >>"$log" 2>&1; then
          echo "key_latency: the command editor of $program did not open:" >&2
          cat "$log" >&2
          exit 1
        fi
      fi
      if ! "${pin_measurer[@]}" "$measurer" "$display" "$pid" "$presses" "${options[@]}"; then
        echo "key_latency: $program could not be measured:" >&2
        cat "$log" >&2
        exit 1
      fi
      [[ -n ${KEY_KEEP_LOG:-} ]] && cp "$log" "$KEY_KEEP_LOG"
      kill -TERM "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    done
  done
done
