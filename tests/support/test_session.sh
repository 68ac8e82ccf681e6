#!/bin/sh
# The session a test run gets, the same on a bare machine, inside a desktop
# session and in CI, whatever the caller's session offers:
#   test_session.sh "XVFB ARGUMENTS" CMD...
#   DISPLAY                   a private Xvfb started with the arguments (the
#                             desktop tests' screen); XAUTHORITY cleared
#   DBUS_SESSION_BUS_ADDRESS  a private session bus, as a desktop has one
#                             (services it starts, such as the accessibility
#                             bus, end with it)
#   XDG_RUNTIME_DIR           a private runtime folder
#   PULSE_SERVER              cleared: no sound server unless a test starts
#                             one; PulseAudio clients start none themselves
#                             and use no file of the caller's
#   WAYLAND_DISPLAY, SESSION_MANAGER  cleared
# Tests that need a server of their own start it through
# tests/support/private_servers.sh. With TEST_XVFB_LOG set, the X server's
# output is copied to that file at the end. The command's exit code is
# passed on.
set -u
xvfb_args=$1
shift

. "$(dirname "$0")/private_servers.sh"
private_servers_begin || exit 1
keep_xvfb_log() {
  if [ -n "${TEST_XVFB_LOG:-}" ] && [ -f "$private_dir/xvfb.log" ]; then cp "$private_dir/xvfb.log" "$TEST_XVFB_LOG"; fi
}
trap 'keep_xvfb_log; private_servers_end' EXIT
trap 'exit 143' INT TERM

unset WAYLAND_DISPLAY PULSE_SERVER PULSE_RUNTIME_PATH PULSE_COOKIE PULSE_CLIENTCONFIG PULSE_SINK PULSE_SOURCE \
  SESSION_MANAGER DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS
private_pulse_clients
private_runtime_dir || exit 1
start_private_bus || exit 1
# The arguments are split on purpose.
# shellcheck disable=SC2086
start_private_xvfb $xvfb_args || exit 1

"$@"
