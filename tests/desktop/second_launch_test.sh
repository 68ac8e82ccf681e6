#!/usr/bin/env bash
# The built application under the test X server: the main window appears with
# the title "Talvero"; a second launch hands over to the first, ends with 0,
# and the first shows its window again.
set -u
app=$1
socket=/tmp/com_talverohq_desktop_si.sock

if [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: DISPLAY is not set (make test runs the desktop tests under xvfb-run)"
  exit 77
fi
if ! command -v xdotool >/dev/null; then
  echo "SKIP: xdotool is not installed"
  exit 77
fi

home=$(mktemp -d)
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

mkdir -m 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime"
# Nothing may leave the machine: the backend is a closed local port.
export API_BASE_URL="http://127.0.0.1:9"

# Polls `$@` every 0.1 s until it succeeds or 60 s have passed.
wait_for() {
  local tries=600
  until "$@"; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then return 1; fi
    sleep 0.1
  done
}
main_window() { xdotool search --onlyvisible --name '^Talvero$' >/dev/null 2>&1; }
main_window_hidden() { ! main_window; }
first_running() { kill -0 "$pid" 2>/dev/null; }
app_gone_or_window() { main_window || ! first_running; }

"$app" >"$home/first.log" 2>&1 &
pid=$!
wait_for app_gone_or_window
if ! first_running; then
  wait "$pid"
  code=$?
  pid=""
  if [ "$code" -eq 0 ]; then
    echo "SKIP: another Talvero instance holds $socket"
    exit 77
  fi
  echo "FAIL: the first launch ended with $code:"
  cat "$home/first.log"
  exit 1
fi
if ! main_window; then
  echo "FAIL: no visible window titled \"Talvero\" within 60 s"
  cat "$home/first.log"
  exit 1
fi

window=$(xdotool search --onlyvisible --name '^Talvero$' | head -n 1)
xdotool windowunmap "$window"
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
echo "ok: second launch handed over and the main window is shown again"
