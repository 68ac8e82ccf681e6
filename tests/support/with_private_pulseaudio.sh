#!/bin/sh
# Runs a command against a private PulseAudio server with two microphones,
# each a virtual source fed by the monitor of a null sink:
#   sink "mic_sink" (the default sink)  -> source "vmic", "Studio Microphone"
#                                          (the default source)
#   sink "headset_sink"                 -> source "headset_mic",
#                                          "USB Headset Microphone"
# Sound played into a sink reaches its microphone alone. The sinks' monitors
# are sources too ("Monitor of Test Speakers", "Monitor of Test Headset").
# The command finds the server through PULSE_SERVER and XDG_RUNTIME_DIR; its
# exit code is passed on. Exit 77 (skipped) when the sound tools are not
# installed.
set -u
for tool in pulseaudio pactl timeout; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR/pulse"
chmod 700 "$XDG_RUNTIME_DIR"
socket="$XDG_RUNTIME_DIR/pulse/native"
export PULSE_SERVER="unix:$socket"
export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"

cleanup() {
  if [ -f "$XDG_RUNTIME_DIR/pulse/pid" ]; then
    kill "$(cat "$XDG_RUNTIME_DIR/pulse/pid")" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

timeout 20 pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$socket" \
  --load="module-null-sink sink_name=mic_sink sink_properties='device.description=\"Test Speakers\"'" \
  --load="module-virtual-source source_name=vmic master=mic_sink.monitor source_properties='device.description=\"Studio Microphone\"'" \
  --load="module-null-sink sink_name=headset_sink sink_properties='device.description=\"Test Headset\"'" \
  --load="module-virtual-source source_name=headset_mic master=headset_sink.monitor source_properties='device.description=\"USB Headset Microphone\"'" \
  >"$work/pulseaudio.log" 2>&1 || { echo "pulseaudio did not start:"; cat "$work/pulseaudio.log"; exit 1; }

ready=no
for _ in 1 2 3 4 5 6 7 8 9 10; do
  if timeout 5 pactl info >/dev/null 2>&1; then ready=yes; break; fi
  sleep 0.5
done
[ "$ready" = yes ] || { echo "pulseaudio does not answer"; exit 1; }
timeout 5 pactl set-default-sink mic_sink || exit 1
timeout 5 pactl set-default-source vmic || exit 1

"$@"
