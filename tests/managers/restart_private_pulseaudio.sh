#!/bin/sh
# Kills the private PulseAudio server that with_private_pulseaudio.sh
# started (found through XDG_RUNTIME_DIR and PULSE_SERVER) and waits until it
# is gone; then, unless the argument is "none", starts a new one on the same
# socket, whose pid the wrapper's clean-up finds in the same place:
#   microphones  the wrapper's two sinks and their two microphones
#   monitors     the two sinks alone: their monitors are the only sources
# The new server is kept out of the caller's session as the first one was
# (tests/support/private_servers.sh), with its scratch home in the wrapper's
# runtime folder, which the wrapper removes.
set -u
. "$(dirname "$0")/../support/private_servers.sh"
mode=${1:?microphones, monitors or none}
socket=${PULSE_SERVER#unix:}
pidfile="$XDG_RUNTIME_DIR/pulse/pid"

if [ -f "$pidfile" ]; then
  pid=$(cat "$pidfile")
  kill -KILL "$pid" 2>/dev/null
  tries=0
  while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -le 200 ] || { echo "the server does not end"; exit 1; }
    sleep 0.05
  done
  rm -f "$pidfile" "$socket"
fi
[ "$mode" = none ] && exit 0

private_dir="$XDG_RUNTIME_DIR/restarted-server"
mkdir -p "$private_dir/home" "$private_dir/server-run" && chmod 700 "$private_dir/server-run" || exit 1
private_server timeout 20 pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$socket" \
  --load="module-null-sink sink_name=mic_sink sink_properties='device.description=\"Test Speakers\"'" \
  --load="module-null-sink sink_name=headset_sink sink_properties='device.description=\"Test Headset\"'" \
  >"$XDG_RUNTIME_DIR/pulseaudio-restart.log" 2>&1 || { cat "$XDG_RUNTIME_DIR/pulseaudio-restart.log"; exit 1; }
tries=0
until timeout 5 pactl info >/dev/null 2>&1; do
  tries=$((tries + 1))
  [ "$tries" -le 20 ] || { echo "the new server does not answer"; exit 1; }
  sleep 0.25
done
if [ "$mode" = microphones ]; then
  timeout 5 pactl load-module module-virtual-source source_name=vmic master=mic_sink.monitor \
    "source_properties='device.description=\"Studio Microphone\"'" >/dev/null || exit 1
  timeout 5 pactl load-module module-virtual-source source_name=headset_mic master=headset_sink.monitor \
    "source_properties='device.description=\"USB Headset Microphone\"'" >/dev/null || exit 1
  timeout 5 pactl set-default-source vmic || exit 1
fi
timeout 5 pactl set-default-sink mic_sink
