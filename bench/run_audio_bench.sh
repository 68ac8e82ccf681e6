#!/bin/sh
# Runs audio_bench against a private PulseAudio server whose default source
# is a sine generator: it delivers its first samples as soon as a stream
# asks (the null sink's monitor, idle, waits up to 2 s for its first block).
# Usage: bench/run_audio_bench.sh [BUILD_DIR] [RUNS]
set -u
build=${1:-build}
[ $# -gt 0 ] && shift
here=$(dirname "$0")
exec "$here/../tests/support/with_private_pulseaudio.sh" sh -c '
  timeout 5 pactl load-module module-sine-source source_name=sine_mic >/dev/null || exit 1
  timeout 5 pactl set-default-source sine_mic || exit 1
  exec "$0" "$@"
' "$build/bench/audio_bench" "$@"
