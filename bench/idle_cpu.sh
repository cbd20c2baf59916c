#!/usr/bin/env bash
# Idle CPU: the program left alone with nothing to do, as a streamer leaves it
# beside OBS and a game. Starts it with an empty program folder, with a
# 200-button deck, with that deck holding 1,000 hotkey triggers, with 200
# decks (a tile each in the main window) and with its TCP server open and four idle clients connected (so the wait between
# frames is a wait on the sockets), headless
# (SDL's offscreen driver) and, where Xvfb exists, with its window shown on
# an X server (as it opens there, with no window manager to give it the
# focus; given the focus; with the deck editor opened on the 200-button
# deck by a double click; with the variable viewer opened by Ctrl+Tab on
# a folder of 5,000 global variables, listing them, and beside it a bare X
# window that puts 20x16 changed pixels in each frame, what the viewer's
# clock costs the X connection alone (druvo_x_floor); with the settings window
# opened from the bottom bar, a box focused and its caret blinking; with the
# OBS connections window opened from the bottom bar; and with the trigger
# editor and the command editor opened on the deck's first button from its
# menu in the deck editor, the command editor on 300 commands); lets start-up finish,
# samples the process's CPU time (utime +
# stime) from /proc over a window and prints the share of one core, and
# what it has resident at the window's end (VmRSS, and of it RssAnon, its
# heap and other memory of its own, and RssFile, the libraries and fonts
# mapped): a cache that grows while the window stays open, or a heap
# backed by pages nothing uses, shows there. Builds nothing: it runs the
# executable it is given.
# First it measures a process that only wakes at 60 Hz (druvo_idle_floor,
# next to the program under bench/): on a loaded machine waking up costs too,
# and the program cannot go below that floor. Each figure is also given as a
# multiple of the floor's.
#
#   bench/idle_cpu.sh [path/to/druvo]     (default: build-bench/druvo)
#   IDLE_SECONDS=30 IDLE_SETTLE=12        sampling window and start-up allowance
#   (the allowance outlasts the toasts start-up shows: 7 s and a 2 s fade)
#   IDLE_RUNS=1                           runs of each case; with more, the median
#   IDLE_CASES=REGEX                      only the cases whose label matches
#                                         (the floor always runs)
# On a shared machine pin it to cores of its own: taskset -c 12-14 bench/idle_cpu.sh
# Given two cores or more, each run has the floor running beside it on
# another core, the two cores swapped from one run to the next, and its
# multiple is of that floor: what the machine's wake-ups cost drifts over
# minutes, and cores differ. With one core the floor is measured first.
set -euo pipefail

program=${1:-build-bench/druvo}
seconds=${IDLE_SECONDS:-30}
settle=${IDLE_SETTLE:-12}
runs=${IDLE_RUNS:-1}
cases=${IDLE_CASES:-}
floor_share=

if [[ ! -x $program ]]; then
  echo "idle_cpu: no program at $program (build it first)" >&2
  exit 2
fi

ticks_per_second=$(getconf CLK_TCK)
work=$(mktemp -d "${TMPDIR:-/tmp}/druvo-idle-XXXXXX")
children=()

cleanup() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${children[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# utime + stime in clock ticks; the command name may hold spaces and
# parentheses, so the fields are counted after the last ')'.
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  # fields[0] is the state (field 3): utime is field 14, stime field 15.
  echo $((fields[11] + fields[12]))
}

# Nanoseconds on a CPU as the scheduler counts them, summed over the
# process's threads (exact, where utime and stime are sampled at the timer
# tick; the renderer's threads count too); empty without schedstat.
cpu_ns() {
  local file line total=0
  [[ -r /proc/$1/schedstat ]] || return 0
  for file in /proc/"$1"/task/*/schedstat; do
    line=$(<"$file") || continue
    total=$((total + ${line%% *}))
  done
  echo "$total"
}

# "total anon file" resident, in kB, from /proc/PID/status.
resident_kb() {
  awk '/^VmRSS:/ { t = $2 } /^RssAnon:/ { a = $2 } /^RssFile:/ { f = $2 } END { print t + 0, a + 0, f + 0 }' \
    "/proc/$1/status" 2>/dev/null || echo "0 0 0"
}

# Times the main thread was put on a CPU (its wake-ups); empty without
# schedstat.
cpu_runs() {
  local fields
  [[ -r /proc/$1/schedstat ]] || return 0
  read -r -a fields <"/proc/$1/schedstat"
  echo "${fields[2]}"
}

source "$(dirname "$0")/idle/folders.sh"

# Four clients that connect to the program's TCP server on port $1 once it
# listens, then stay connected and silent.
connect_clients() {
  local port=$1 i
  for ((i = 0; i < 50; i++)); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  for ((i = 0; i < 4; i++)); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port" && exec sleep 100000) 2>/dev/null &
    children+=("$!")
  done
}

# The CPUs this script may run on, one per line.
allowed_cpus() {
  local list part from to
  list=$(taskset -pc $$ 2>/dev/null) || return 0
  list=${list##*: }
  for part in ${list//,/ }; do
    from=${part%-*}
    to=${part#*-}
    for ((cpu = from; cpu <= to; cpu++)); do echo "$cpu"; done
  done
}

# Share of one core used by PID between two schedstat readings (ns) over
# the window, else from the clock ticks.
share_of() {
  awk -v used="$1" -v hz="$ticks_per_second" -v s="$seconds" -v ns="$2" \
    'BEGIN { printf "%.3f", (ns > 0 ? 100 * ns / 1e9 / s : 100 * used / hz / s) }'
}

# measure_once LABEL HOME [VARIABLE=VALUE...]: one run; prints its line and
# leaves the share of a core in $share (and the floor's beside it, when it
# ran, in $beside). With an empty HOME the floor runs.
# With RUN set, that executable runs in the program's place (HOME unused).
# With CLIENTS_PORT set, four clients connect to that port during start-up;
# with HAND set (a mode of druvo_x_hand: focus, editor, viewer, settings,
# obs, triggers, commands), druvo_x_hand does that to the window on
# $display_number before the start-up allowance begins.
measure_once() {
  local label=$1 home=$2
  shift 2
  local log="$work/$(echo "$label" | tr -c 'a-z0-9' '-').log"
  local pin=() floor_pid=
  beside=
  if [[ -n $home && -n $paired ]]; then
    local first=${cpus[$((run_count % 2))]} second=${cpus[$(((run_count + 1) % 2))]}
    run_count=$((run_count + 1))
    pin=(taskset -c "$first")
    taskset -c "$second" "$floor" >/dev/null 2>&1 &
    floor_pid=$!
    children+=("$floor_pid")
  fi
  if [[ -n ${RUN:-} ]]; then
    env "$@" "${pin[@]}" "$RUN" >"$log" 2>&1 &
  elif [[ -n $home ]]; then
    env "$@" "${pin[@]}" "$program" --home "$home" >"$log" 2>&1 &
  else
    "$floor" >"$log" 2>&1 &
  fi
  local pid=$!
  children+=("$pid")
  [[ -n ${CLIENTS_PORT:-} ]] && connect_clients "$CLIENTS_PORT"
  if [[ -n ${HAND:-} ]] && ! "$hand" ":$display_number" "$pid" "$HAND" >>"$log" 2>&1; then
    echo "$label: the window could not be handled ($HAND):" >&2
    cat "$log" >&2
    return 1
  fi
  sleep "$settle"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "$label: the program ended during start-up:" >&2
    cat "$log" >&2
    return 1
  fi
  local before after ns_before ns_after runs_before runs_after floor_before floor_after floor_ns_before floor_ns_after
  before=$(cpu_ticks "$pid")
  ns_before=$(cpu_ns "$pid")
  runs_before=$(cpu_runs "$pid")
  if [[ -n $floor_pid ]]; then
    floor_before=$(cpu_ticks "$floor_pid")
    floor_ns_before=$(cpu_ns "$floor_pid")
  fi
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  ns_after=$(cpu_ns "$pid")
  runs_after=$(cpu_runs "$pid")
  local resident
  resident=$(resident_kb "$pid")
  if [[ -n $floor_pid ]]; then
    floor_after=$(cpu_ticks "$floor_pid")
    floor_ns_after=$(cpu_ns "$floor_pid")
    kill -TERM "$floor_pid" 2>/dev/null || true
    wait "$floor_pid" 2>/dev/null || true
  fi
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # The scheduler's exact count where there is one, else the ticks.
  share=$(share_of "$((after - before))" "$((${ns_after:-0} - ${ns_before:-0}))")
  [[ -n $floor_pid ]] &&
    beside=$(share_of "$((floor_after - floor_before))" "$((${floor_ns_after:-0} - ${floor_ns_before:-0}))")
  awk -v label="$label" -v used="$((after - before))" -v hz="$ticks_per_second" -v s="$seconds" \
    -v ns="${ns_after:-0}" -v ns0="${ns_before:-0}" -v runs="${runs_after:-0}" -v runs0="${runs_before:-0}" \
    -v beside="$beside" -v resident="$resident" 'BEGIN {
      printf "%-40s %6.2f %% of one core (utime+stime, %d ticks in %d s)", label, 100 * used / hz / s, used, s
      if (ns > 0) printf "; %.2f %% on the CPU, %.0f wake-ups a second (schedstat)", 100 * (ns - ns0) / 1e9 / s, (runs - runs0) / s
      if (beside > 0) printf "; the floor beside it %.2f %%, %.1fx", beside, 100 * (ns - ns0) / 1e9 / s / beside
      split(resident, kb, " ")
      if (kb[1] > 0) printf "; resident %.1f MiB (anon %.1f, files %.1f)", kb[1] / 1024, kb[2] / 1024, kb[3] / 1024
      printf "\n"
    }'
}

median_of() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# measure LABEL HOME [VARIABLE=VALUE...]: IDLE_RUNS runs of the case, then
# the median and its multiple of the floor: the median of the runs'
# multiples of the floor beside them, else of the floor's median.
measure() {
  local label=$1 i shares=() ratios=()
  if [[ -n $2 && -n $cases ]] && ! [[ $label =~ $cases ]]; then return 0; fi
  for ((i = 0; i < runs; i++)); do
    measure_once "$@" || return 1
    shares+=("$share")
    [[ -n $beside ]] && ratios+=("$(awk -v a="$share" -v b="$beside" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')")
  done
  local median ratio=
  median=$(median_of "${shares[@]}")
  [[ -z $2 ]] && floor_share=$median
  if ((${#ratios[@]} > 0)); then
    ratio=$(median_of "${ratios[@]}")
  elif [[ -n $floor_share && -n $2 ]]; then
    ratio=$(awk -v m="$median" -v f="$floor_share" 'BEGIN { printf "%.3f", (f > 0 ? m / f : 0) }')
  fi
  if ((runs > 1)) || [[ -n $ratio ]]; then
    awk -v label="$label" -v m="$median" -v r="${ratio:-0}" -v n="$runs" 'BEGIN {
      printf "%-40s median of %d: %.2f %% of one core", "  = " label, n, m
      if (r > 0) printf ", %.1fx the floor", r
      printf "\n"
    }'
  fi
}

empty_home() {
  local home
  home=$(mktemp -d "$work/home-XXXXXX")
  echo "$home"
}

# An empty folder whose settings open the TCP server on a free port.
server_home() {
  local home
  home=$(empty_home)
  printf '[settings]\nopen_server="1.000000"\nserver_port="%d.000000"\n' "$1" >"$home/settings.ini"
  echo "$home"
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# deck_home [HOTKEYS [COMMANDS]]
deck_home() {
  local home
  home=$(empty_home)
  write_deck_folder "$home" "${1:-0}" "${2:-0}"
  echo "$home"
}

globals_home() {
  local home
  home=$(empty_home)
  write_globals_folder "$home" "$1"
  echo "$home"
}

decks_home() {
  local home
  home=$(empty_home)
  write_decks_folder "$home" "$1"
  echo "$home"
}

echo "Idle CPU over ${seconds} s after ${settle} s of start-up ($program)"
floor=$(dirname "$program")/bench/druvo_idle_floor
hand=$(dirname "$program")/bench/druvo_x_hand
x_floor=$(dirname "$program")/bench/druvo_x_floor
mapfile -t cpus < <(allowed_cpus)
paired=
run_count=0
if [[ ! -x $floor ]]; then
  echo "(no $floor: the floor is left out)"
elif ((${#cpus[@]} >= 2)); then
  paired=1
  echo "(each run with the floor beside it, on CPUs ${cpus[0]} and ${cpus[1]} in turn)"
else
  measure "60 Hz sleeper (the floor)" ""
fi
measure "empty folder, headless" "$(empty_home)" SDL_VIDEODRIVER=offscreen
measure "200-button deck, headless" "$(deck_home)" SDL_VIDEODRIVER=offscreen
measure "the deck with 1,000 hotkeys, headless" "$(deck_home 1000)" SDL_VIDEODRIVER=offscreen
measure "200 decks, headless" "$(decks_home 200)" SDL_VIDEODRIVER=offscreen
if command -v python3 >/dev/null; then
  port=$(free_port)
  CLIENTS_PORT=$port measure "TCP server, 4 idle clients, headless" "$(server_home "$port")" SDL_VIDEODRIVER=offscreen
else
  echo "(no python3 here to find a free port: the case with clients is left out)"
fi

if command -v Xvfb >/dev/null; then
  # Xvfb picks a free display number and writes it to descriptor 3.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  children+=("$!")
  for ((i = 0; i < 100; i++)); do
    [[ -s $work/display ]] && break
    sleep 0.1
  done
  display_number=$(<"$work/display")
  if [[ -z $display_number ]]; then
    echo "idle_cpu: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  x11=(DISPLAY=":$display_number" SDL_VIDEODRIVER=x11)
  measure "empty folder, Xvfb, window shown" "$(empty_home)" "${x11[@]}"
  measure "200-button deck, Xvfb, window shown" "$(deck_home)" "${x11[@]}"
  measure "200 decks, Xvfb, window shown" "$(decks_home 200)" "${x11[@]}"
  if [[ -x $hand ]]; then
    HAND=focus measure "200 decks, Xvfb, window focused" "$(decks_home 200)" "${x11[@]}"
    HAND=editor measure "deck editor open, 200 buttons, Xvfb" "$(deck_home)" "${x11[@]}"
    HAND=viewer measure "variable viewer, 5,000 globals listed, Xvfb" "$(globals_home 5000)" "${x11[@]}"
    # What any window pays whose pixels change in every frame, as the
    # viewer's clock does: set beside the viewer's figure.
    [[ -x $x_floor ]] && RUN=$x_floor measure "bare X window, 20x16 pixels put in each frame, Xvfb" - "${x11[@]}"
    # A focused box's caret shows and hides once a second each: the frames
    # between those should cost what an unchanged window does.
    HAND=settings measure "settings window, caret blinking, Xvfb" "$(empty_home)" "${x11[@]}"
    HAND=obs measure "OBS connections window, Xvfb" "$(empty_home)" "${x11[@]}"
    HAND=triggers measure "trigger editor, 200-button deck, Xvfb" "$(deck_home)" "${x11[@]}"
    HAND=commands measure "command editor, 300 commands, Xvfb" "$(deck_home 0 300)" "${x11[@]}"
  else
    echo "(no $hand: the cases with the focus and the windows opened by a hand are left out)"
  fi
else
  echo "(no Xvfb here: the cases with a window shown are left out)"
fi
