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

# Seed folders of each target.
seeds_of() {
  case $1 in
    fuzz_runtime_json) echo "$fixtures/json $fixtures/core_json $fixtures/app/decks/json" ;;
    fuzz_core_json) echo "$fixtures/core_json $fixtures/json" ;;
    fuzz_ini | fuzz_ini_struct) echo "$fixtures/files $fixtures/languages $fixtures/app/program_folder" ;;
    fuzz_dates) echo "$seeds/dates" ;;
    fuzz_deck_cipher) echo "$seeds/deck_cipher" ;;
    fuzz_deck_loading) echo "$fixtures/app/decks/json $fixtures/deckshare/two_decks/json $fixtures/json" ;;
    fuzz_deck_share) echo "$seeds/deck_share" ;;
    fuzz_image) echo "$fixtures/images" ;;
    fuzz_backup) echo "$seeds/backup" ;;
    fuzz_restore_journal) echo "$seeds/restore_journal" ;;
    fuzz_update_journal) echo "$seeds/update_journal" ;;
    fuzz_json_value_bound) echo "$seeds/json_value_bound" ;;
    fuzz_wildcard) echo "$seeds/wildcard" ;;
    fuzz_expression) echo "$seeds/expression" ;;
    fuzz_variable_paths) echo "$seeds/variable_paths" ;;
    fuzz_button_run) echo "$seeds/button_run" ;;
    fuzz_command_lists) echo "$seeds/command_lists" ;;
    fuzz_button_import) echo "$seeds/button_import" ;;
    fuzz_csv) echo "$seeds/csv" ;;
    fuzz_update_manifest) echo "$seeds/update_manifest" ;;
    fuzz_ws_frames) echo "$seeds/ws_frames" ;;
    fuzz_ws_server_request) echo "$seeds/ws_server_request" ;;
    fuzz_app_requests) echo "$seeds/app_requests" ;;
    fuzz_colour_picker) echo "$seeds/colour_picker" ;;
    fuzz_app_authentication) echo "$seeds/app_authentication" ;;
    fuzz_buffer_base64) echo "$seeds/buffer_base64" ;;
    fuzz_ogg) echo "$seeds/ogg" ;;
    fuzz_file_guard) echo "$seeds/file_guard" ;;
    fuzz_oauth_request) echo "$seeds/oauth_request" ;;
    fuzz_http_replies) echo "$seeds/http_replies" ;;
    fuzz_http_url) echo "$seeds/http_url" ;;
    fuzz_chat_line) echo "$seeds/chat_line" ;;
    fuzz_obs_v4_receive) echo "$seeds/obs_v4_receive" ;;
    fuzz_obs_v4_replies) echo "$seeds/obs_v4_replies" ;;
    fuzz_obs_v5_requests) echo "$seeds/obs_v5_requests" ;;
    fuzz_obs_v5_settings_answers) echo "$seeds/obs_v5_settings_answers" ;;
    fuzz_obs_v5_answers) echo "$seeds/obs_v5_answers" ;;
    fuzz_obs_v5_receive) echo "$seeds/obs_v5_receive" ;;
    fuzz_obs_connections) echo "$seeds/obs_connections" ;;
    fuzz_pubsub_dispatch) echo "$seeds/pubsub_dispatch" ;;
    fuzz_pubsub_topics) echo "$seeds/pubsub_topics" ;;
    fuzz_twitch_token_replies) echo "$seeds/twitch_token_replies" ;;
    fuzz_youtube_chat_page) echo "$seeds/youtube_chat_page" ;;
    fuzz_youtube_replies) echo "$seeds/youtube_replies" ;;
    fuzz_extension_file) echo "$seeds/extension_file" ;;
    fuzz_bridge_page) echo "$seeds/bridge_page" ;;
    fuzz_crash_redaction) echo "$seeds/crash_redaction" ;;
    fuzz_chat_frames) echo "$seeds/chat_frames" ;;
    fuzz_pubsub_frames) echo "$seeds/pubsub_frames" ;;
    fuzz_tray_messages) echo "$seeds/tray_messages" ;;
    fuzz_youtube_token_replies) echo "$seeds/youtube_token_replies" ;;
    fuzz_helix_replies) echo "$seeds/helix_replies" ;;
    fuzz_parameter_fields) echo "$seeds/parameter_fields" ;;
    fuzz_trigger_records) echo "$seeds/trigger_records" ;;
    fuzz_socket_table) echo "$seeds/socket_table" ;;
    fuzz_selection_transfer) echo "$seeds/selection_transfer" ;;
    fuzz_bidi_lines) echo "$seeds/bidi_lines" ;;
    fuzz_shown_text) echo "$seeds/shown_text" ;;
    fuzz_text_folding) echo "$seeds/text_folding $seeds/shown_text" ;;
    fuzz_text_search) echo "$seeds/text_search" ;;
    # No seeds: any bytes make a whole input for these.
    fuzz_text_box) ;;
    *) echo "fuzz/run.sh: no seeds named for $1" >&2 ;;
  esac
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
