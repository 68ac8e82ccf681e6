#!/bin/sh
# Runs a command inside a simulated desktop session, to show that tests are
# isolated from the session they are started in: what a desktop user's
# terminal offers is set up the way a desktop does it, all of it private to
# this script.
#   DBUS_SESSION_BUS_ADDRESS  the user's session bus, on which the user's own
#                             PulseAudio owns org.PulseAudio1
#   XDG_RUNTIME_DIR           the user's runtime folder, the PulseAudio
#                             socket in it (pulse/native)
#   PULSE_SERVER              that socket, as some desktops set it
#   DISPLAY                   the user's X server; WAYLAND_DISPLAY a
#                             compositor's socket name
# A test that reached for any of these would meet the user's servers: a
# second PulseAudio on that bus cannot start, for one.
set -u
for tool in dbus-daemon dbus-send pulseaudio pactl Xvfb timeout; do
  command -v "$tool" >/dev/null 2>&1 || { echo "simulated desktop session: $tool is not installed"; exit 1; }
done

. "$(dirname "$0")/private_servers.sh"
private_servers_begin || exit 1
trap private_servers_end EXIT
trap 'exit 143' INT TERM

start_private_bus || exit 1
private_runtime_dir || exit 1
start_private_xvfb -screen 0 1280x800x24 -noreset || exit 1
# The user's PulseAudio joins the user's bus, as a desktop's does.
private_server_bus=$DBUS_SESSION_BUS_ADDRESS
start_private_pulseaudio "$XDG_RUNTIME_DIR" --load=module-null-sink || exit 1
owner=$(timeout 10 dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.GetNameOwner string:org.PulseAudio1 2>&1)
case $owner in
  *'string ":'*) ;;
  *) echo "simulated desktop session: the user's PulseAudio does not own org.PulseAudio1: $owner"; exit 1 ;;
esac
unset PULSE_CLIENTCONFIG PULSE_COOKIE
export WAYLAND_DISPLAY=wayland-0

"$@"
