#!/bin/sh
# Runs every fuzz target of a build folder for a bounded time each.
#   fuzz/run.sh BUILD_FOLDER SECONDS_PER_TARGET
# New inputs that reach new code collect in BUILD_FOLDER/fuzz-corpus/<target>;
# seeds are read from tests/fixtures and fuzz/seeds in place. A crash, leak,
# hang or sanitizer report stops that target, leaves the input in
# BUILD_FOLDER/fuzz-findings and makes the script fail.
set -u
build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures=$root/tests/fixtures
seeds=$root/fuzz/seeds

# Seed folders of each target: its own, fuzz/seeds/ under its name without
# "fuzz_", and the fixtures of the tests that read the same input.
fixtures_of() {
  case $1 in
    fuzz_runtime_json) echo "$fixtures/json $fixtures/core_json $fixtures/app/decks/json" ;;
    fuzz_core_json) echo "$fixtures/core_json $fixtures/json" ;;
    fuzz_ini | fuzz_ini_struct) echo "$fixtures/files $fixtures/languages $fixtures/app/program_folder" ;;
    fuzz_deck_loading) echo "$fixtures/app/decks/json $fixtures/deckshare/two_decks/json $fixtures/json" ;;
    fuzz_image) echo "$fixtures/images" ;;
  esac
}

seeds_of() {
  folders=$(fixtures_of "$1")
  own=$seeds/${1#fuzz_}
  [ -d "$own" ] && folders="$own${folders:+ $folders}"
  if [ -z "$folders" ]; then
    case $1 in
      # No seeds: any bytes make a whole input for these.
      fuzz_text_box) ;;
      *) echo "fuzz/run.sh: no seeds for $1 (fuzz/seeds/${1#fuzz_}/ is missing)" >&2 ;;
    esac
  fi
  echo "$folders"
}

# A started program hands out a new container handle for every container
# and its handle tables never shrink, so every input looks like a leak to
# libFuzzer's check after each input; leaks are still reported at exit.
options_of() {
  case $1 in
    fuzz_deck_loading | fuzz_deck_share | fuzz_obs_connections | fuzz_twitch_token_replies) echo "-detect_leaks=0" ;;
  esac
}

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
mkdir -p "$build/fuzz-findings"

run_one() {
  target=$1
  name=$(basename "$target")
  corpus=$build/fuzz-corpus/$name
  mkdir -p "$corpus"
  log=$build/fuzz-findings/$name.log
  # shellcheck disable=SC2046 # the options and seed folders are separate arguments
  "$target" $(options_of "$name") -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-findings/$name-" "$corpus" $(seeds_of "$name") >"$log" 2>&1
  echo $? >"$log.status"
}

# The targets run side by side, as many at a time as there are cores, and
# are reported in order afterwards.
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 1)}
running=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait
    running=0
  fi
done
wait

failed=""
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  log=$build/fuzz-findings/$name.log
  status=$(cat "$log.status" 2>/dev/null || echo 1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ "$status" -eq 0 ]; then
    echo "$name: ${runs:-?} runs in ${seconds} s, nothing found"
  else
    echo "$name: FAILED (status $status), see $log"
    failed="$failed $name"
  fi
done
[ -z "$failed" ] || { echo "fuzzing found faults in:$failed" >&2; exit 1; }
