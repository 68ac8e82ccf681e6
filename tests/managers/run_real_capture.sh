#!/bin/sh
# Runs the real-capture test against a private PulseAudio server (see
# tests/support/with_private_pulseaudio.sh), with speech played into the sink
# that feeds the virtual microphone. Exit 77 (skipped) when the sound tools
# are not installed.
set -u
test_bin=$1
for tool in paplay espeak-ng timeout; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
here=$(dirname "$0")
exec "$here/../support/with_private_pulseaudio.sh" sh -c '
  timeout 20 espeak-ng -w "$XDG_RUNTIME_DIR/speech.wav" \
    "The quick brown fox jumps over the lazy dog. Testing one two three." || exit 1
  SPEECH_WAV="$XDG_RUNTIME_DIR/speech.wav" exec timeout 120 "$1" --gtest_filter=RecordingFixture.*
' sh "$test_bin"
