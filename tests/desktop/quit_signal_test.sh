#!/usr/bin/env bash
# The built application under the test X server ends on SIGTERM, SIGINT and
# SIGHUP (what a desktop session sends at logout, Ctrl+C, a closed terminal)
# as its Quit does: with status 0, its tray icon's folder and its
# single-instance socket removed.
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
socket="$XDG_RUNTIME_DIR/com_talverohq_desktop_si.sock"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
  fi
  rm -rf "$home"
}
trap cleanup EXIT

tray_folder() { compgen -G "$XDG_RUNTIME_DIR/talvero-tray-*" >/dev/null; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

for signal in TERM INT HUP; do
  if ! start_app_until_window "$home/$signal.log"; then
    echo "FAIL: launch before SIG$signal: $why"
    cat "$home/$signal.log"
    exit 1
  fi
  # The tray is shown by the setup hook, after the window.
  if ! wait_for tray_folder; then
    echo "FAIL: the tray icon's folder was never made"
    cat "$home/$signal.log"
    exit 1
  fi
  kill -"$signal" "$pid"
  if ! wait_for ended; then
    echo "FAIL: the application did not end on SIG$signal"
    exit 1
  fi
  wait "$pid"
  code=$?
  pid=""
  if [ "$code" -ne 0 ]; then
    echo "FAIL: SIG$signal ended the application with $code, not 0 as Quit does"
    cat "$home/$signal.log"
    exit 1
  fi
  if tray_folder; then
    echo "FAIL: SIG$signal left the tray icon's folder behind:" "$XDG_RUNTIME_DIR"/talvero-tray-*
    exit 1
  fi
  if [ -e "$socket" ]; then
    echo "FAIL: SIG$signal left the single-instance socket behind"
    exit 1
  fi
done
echo "ok: SIGTERM, SIGINT and SIGHUP end the application as Quit does"
