#!/usr/bin/env bash
# The built application under the test X server: the main window appears with
# the title "Talvero"; a second launch hands over to the first, ends with 0,
# and the first shows its window again, whatever the second launch's arguments.
set -u
app=$1

if [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: DISPLAY is not set (make test runs the desktop tests on a private X server)"
  exit 77
fi
if ! command -v xdotool >/dev/null; then
  echo "SKIP: xdotool is not installed"
  exit 77
fi

source "$(dirname "$0")/scratch_home.sh"
# The per-user socket, in the scratch runtime folder.
socket="$XDG_RUNTIME_DIR/com_talverohq_desktop_si.sock"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
    # Killed, it could not remove its socket; only ours is removed.
    if [ -S "$socket" ] && [ -O "$socket" ]; then rm -f "$socket"; fi
  fi
  rm -rf "$home"
}
trap cleanup EXIT

main_window() { visible_windows Talvero >/dev/null; }
main_window_hidden() { ! main_window; }
first_running() { kill -0 "$pid" 2>/dev/null; }

if ! start_app_until_window "$home/first.log"; then
  echo "FAIL: first launch: $why"
  cat "$home/first.log"
  exit 1
fi
if ! main_window; then
  echo "FAIL: the window titled \"Talvero\" was seen once, then no more"
  if ! first_running; then
    wait "$pid"
    echo "the first instance ended with $?"
    pid=""
  fi
  cat "$home/first.log"
  exit 1
fi

xdotool windowunmap "$wid"
if ! wait_for main_window_hidden; then
  echo "FAIL: could not hide the main window to test that it is revealed"
  exit 1
fi

timeout 60 "$app" >"$home/second.log" 2>&1
code=$?
if [ "$code" -ne 0 ]; then
  echo "FAIL: the second launch ended with $code:"
  cat "$home/second.log"
  exit 1
fi
if ! wait_for main_window; then
  echo "FAIL: the first instance did not show its window again"
  cat "$home/first.log"
  exit 1
fi
if ! first_running; then
  echo "FAIL: the first instance ended"
  exit 1
fi

# A launch whose arguments do not fit in a hand-over message (100 KiB here)
# still hands over, says why it left them out, and the window comes back.
xdotool windowunmap "$wid"
if ! wait_for main_window_hidden; then
  echo "FAIL: could not hide the main window again"
  exit 1
fi
long_argument=$(head -c 102400 /dev/zero | tr '\0' 'x')
timeout 60 "$app" "$long_argument" >"$home/long.log" 2>&1
code=$?
if [ "$code" -ne 0 ]; then
  echo "FAIL: the launch with long arguments ended with $code:"
  cat "$home/long.log"
  exit 1
fi
if ! grep -q "too long to hand over" "$home/long.log"; then
  echo "FAIL: the launch with long arguments did not say they were left out:"
  cat "$home/long.log"
  exit 1
fi
if ! wait_for main_window; then
  echo "FAIL: the first instance did not show its window for the launch with long arguments"
  cat "$home/first.log"
  exit 1
fi
if ! first_running; then
  echo "FAIL: the first instance ended"
  exit 1
fi
echo "ok: second launches (plain and with long arguments) handed over and the main window is shown again"
