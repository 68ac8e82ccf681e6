#!/usr/bin/env bash
# Two users of one machine run the built application at once: each instance
# listens on a socket of its own user, and a second launch of each user hands
# over to that user's instance only. The first user (root) has a runtime
# folder; the second (nobody, dropped to with setpriv) has none, so its socket
# is the one in /tmp named by its user id.
set -u
app=$(realpath "$1")
other_uid=65534

if [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: DISPLAY is not set (make test runs the desktop tests on a private X server)"
  exit 77
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: needs root to start the second user's instance"
  exit 77
fi
for tool in xdotool setpriv xauth; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

# The second user must reach the build: a checkout under a private home
# folder cannot be run by another user.
if ! setpriv --reuid="$other_uid" --regid="$other_uid" --clear-groups test -x "$app"; then
  echo "SKIP: user $other_uid cannot run $app"
  exit 77
fi

source "$(dirname "$0")/scratch_home.sh"
root_socket="$XDG_RUNTIME_DIR/com_talverohq_desktop_si.sock"
other_socket="/tmp/com_talverohq_desktop_${other_uid}_si.sock"
other_home=$(mktemp -d)
chown "$other_uid:$other_uid" "$other_home"
# The second user reaches the X server with a copy of the cookie.
other_auth="$other_home/Xauthority"
if [ -n "${XAUTHORITY:-}" ]; then
  xauth -f "$XAUTHORITY" extract - "$DISPLAY" | xauth -f "$other_auth" merge - 2>/dev/null
fi
touch "$other_auth"
chown "$other_uid:$other_uid" "$other_auth"

root_pid=""
other_pid=""
cleanup() {
  for p in $root_pid $other_pid; do
    if kill -0 "$p" 2>/dev/null; then kill "$p"; wait "$p" 2>/dev/null; fi
  done
  # Killed, the instances could not remove their sockets.
  for f in "$other_socket" "$other_socket.lock"; do
    if [ -e "$f" ] && [ "$(stat -c %u "$f")" = "$other_uid" ]; then rm -f "$f"; fi
  done
  rm -rf "$home" "$other_home"
}
trap cleanup EXIT

# Runs as the second user in place of the calling shell, so that it keeps
# the shell's process id; call it in a subshell. That user has no session
# bus, and does not start one for the display (dbus-x11 would).
as_other() {
  exec setpriv --reuid="$other_uid" --regid="$other_uid" --clear-groups \
    env -i PATH="$PATH" DISPLAY="$DISPLAY" XAUTHORITY="$other_auth" HOME="$other_home" \
    DBUS_SESSION_BUS_ADDRESS=disabled: \
    XDG_CONFIG_HOME="$other_home/config" XDG_DATA_HOME="$other_home/data" XDG_CACHE_HOME="$other_home/cache" \
    XDG_STATE_HOME="$other_home/state" API_BASE_URL="$API_BASE_URL" "$@"
}

# The visible main window of process $1 (--all: every condition must hold).
window_of() { visible_windows Talvero --all --pid "$1" | head -n 1; }
shown() { [ -n "$(window_of "$1")" ]; }
hidden() { ! shown "$1"; }
shown_or_gone() { shown "$1" || ! kill -0 "$1" 2>/dev/null; }
# Unmaps the window of process $1 until it stays unmapped: an instance that
# is still starting can map its window again.
unmapped() {
  local window
  window=$(window_of "$1")
  [ -z "$window" ] || xdotool windowunmap "$window" 2>/dev/null
  hidden "$1"
}
hide() { wait_for unmapped "$1" || fail "could not hide the window of process $1"; }
fail() {
  echo "FAIL: $*"
  for log in "$home/root.log" "$other_home/other.log"; do
    echo "--- $log"
    cat "$log" 2>/dev/null
  done
  exit 1
}

"$app" >"$home/root.log" 2>&1 &
root_pid=$!
wait_for shown_or_gone "$root_pid"
shown "$root_pid" || fail "the first user's instance showed no window"

# Before the sockets were per user, this launch found the first user's
# socket, left it in place and did not start.
as_other "$app" >"$other_home/other.log" 2>&1 &
other_pid=$!
wait_for shown_or_gone "$other_pid"
shown "$other_pid" || fail "the second user's instance showed no window while the first runs"

[ -S "$root_socket" ] && [ "$(stat -c %u "$root_socket")" = 0 ] || fail "no socket of the first user at $root_socket"
[ -S "$other_socket" ] && [ "$(stat -c %u "$other_socket")" = "$other_uid" ] ||
  fail "no socket of the second user at $other_socket"

hide "$root_pid"
hide "$other_pid"
timeout 60 "$app" >"$home/second.log" 2>&1 || fail "the first user's second launch ended with $?"
wait_for shown "$root_pid" || fail "the first user's instance did not show its window again"
hidden "$other_pid" || fail "the first user's second launch showed the second user's window"

(as_other timeout 60 "$app") >"$other_home/second.log" 2>&1 || fail "the second user's second launch ended with $?"
wait_for shown "$other_pid" || fail "the second user's instance did not show its window again"

kill -0 "$root_pid" && kill -0 "$other_pid" || fail "an instance ended"
echo "ok: two users' instances run side by side, each second launch handed over to its own"
