#!/bin/sh
# Runs a command against a private PulseAudio server with two microphones,
# each a virtual source fed by the monitor of a null sink:
#   sink "mic_sink" (the default sink)  -> source "vmic", "Studio Microphone"
#                                          (the default source)
#   sink "headset_sink"                 -> source "headset_mic",
#                                          "USB Headset Microphone"
# Sound played into a sink reaches its microphone alone. The sinks' monitors
# are sources too ("Monitor of Test Speakers", "Monitor of Test Headset").
# The command finds the server through PULSE_SERVER and gets a runtime folder
# of its own in XDG_RUNTIME_DIR (the server's socket is pulse/native in it);
# its exit code is passed on. The server shares nothing with the caller's
# session (tests/support/private_servers.sh). Exit 77 (skipped) when the sound
# tools are not installed.
set -u
for tool in pulseaudio pactl timeout; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

. "$(dirname "$0")/private_servers.sh"
private_servers_begin || exit 1
trap private_servers_end EXIT
trap 'exit 143' INT TERM

private_runtime_dir || exit 1
start_private_pulseaudio "$XDG_RUNTIME_DIR" \
  --load="module-null-sink sink_name=mic_sink sink_properties='device.description=\"Test Speakers\"'" \
  --load="module-virtual-source source_name=vmic master=mic_sink.monitor source_properties='device.description=\"Studio Microphone\"'" \
  --load="module-null-sink sink_name=headset_sink sink_properties='device.description=\"Test Headset\"'" \
  --load="module-virtual-source source_name=headset_mic master=headset_sink.monitor source_properties='device.description=\"USB Headset Microphone\"'" ||
  exit 1
timeout 5 pactl set-default-sink mic_sink || exit 1
timeout 5 pactl set-default-source vmic || exit 1

"$@"
