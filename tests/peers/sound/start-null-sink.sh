#!/bin/sh
# Start a real PulseAudio server with one null sink (a sound output that plays into nothing), private to one
# folder, as a test peer for sound: a program given its XDG_RUNTIME_DIR plays through it, and
# `pactl list short sink-inputs` shows a stream while one plays.
#
#   eval "$(tests/peers/sound/start-null-sink.sh DIR)"    # prints PULSE_PID=..., XDG_RUNTIME_DIR=..., HOME=...
#   XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR HOME=$HOME pactl list short sink-inputs
#   tests/peers/sound/stop-null-sink.sh "$PULSE_PID"
#
# DIR is made if missing (DIR/run is the runtime folder, DIR/home the server's HOME). Needs Debian's pulseaudio
# and pulseaudio-utils (pactl); vorbis-tools' oggenc makes Ogg files to play. Installs nothing.
set -eu
dir=${1:?usage: start-null-sink.sh DIR}
for tool in pulseaudio pactl; do
  command -v "$tool" >/dev/null || { echo "start-null-sink.sh: $tool is missing (apt-get install pulseaudio pulseaudio-utils)" >&2; exit 2; }
done
mkdir -p "$dir/run" "$dir/home"
chmod 700 "$dir/run"
dir=$(cd "$dir" && pwd)
XDG_RUNTIME_DIR="$dir/run" HOME="$dir/home" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  -L module-null-sink -L module-native-protocol-unix >"$dir/pulseaudio.log" 2>&1 &
pid=$!
i=0
until XDG_RUNTIME_DIR="$dir/run" HOME="$dir/home" pactl info >/dev/null 2>&1; do
  i=$((i + 1))
  if [ "$i" -gt 100 ] || ! kill -0 "$pid" 2>/dev/null; then
    echo "start-null-sink.sh: the server did not come up (see $dir/pulseaudio.log)" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  sleep 0.1
done
echo "PULSE_PID=$pid"
echo "XDG_RUNTIME_DIR=$dir/run"
echo "HOME=$dir/home"
