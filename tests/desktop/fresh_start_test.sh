#!/usr/bin/env bash
# The built application started with an empty home: it writes the default
# store record (marked as imported) and the autostart entry, and ends on
# SIGTERM.
set -u
app=$(realpath "$1")
expected_store=$2

if [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: DISPLAY is not set (make test runs the desktop tests on a private X server)"
  exit 77
fi

source "$(dirname "$0")/scratch_home.sh"
# The per-user socket, in the scratch runtime folder.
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

store="$XDG_DATA_HOME/com.talverohq.desktop/config.json"
autostart="$XDG_CONFIG_HOME/autostart/Talvero.desktop"
running() { kill -0 "$pid" 2>/dev/null; }
written_or_gone() { { [ -f "$store" ] && [ -f "$autostart" ]; } || ! running; }
gone() { ! running; }

"$app" >"$home/app.log" 2>&1 &
pid=$!
wait_for written_or_gone
if ! running; then
  wait "$pid"
  code=$?
  pid=""
  if [ "$code" -eq 0 ] && [ ! -f "$store" ]; then
    echo "SKIP: another Talvero instance holds $socket"
    exit 77
  fi
  echo "FAIL: the application ended with $code before writing its files:"
  cat "$home/app.log"
  exit 1
fi

failed=0
if [ ! -f "$store" ]; then
  echo "FAIL: $store was not written within 60 s"
  failed=1
elif [ "$(cat "$store")" != "$(cat "$expected_store")" ]; then
  echo "FAIL: the first store differs from the default record:"
  diff <(echo "$(cat "$expected_store")") <(echo "$(cat "$store")")
  failed=1
fi
if [ ! -f "$autostart" ]; then
  echo "FAIL: the autostart entry $autostart was not written within 60 s"
  failed=1
elif ! grep -qxF "Exec=\"$app\"" "$autostart"; then
  echo "FAIL: the autostart entry does not start $app:"
  cat "$autostart"
  failed=1
fi

kill -TERM "$pid"
if ! wait_for gone; then
  echo "FAIL: the application did not end within 60 s of SIGTERM"
  failed=1
fi
# Ended by a signal, it could not remove its socket; only ours is removed.
if [ -S "$socket" ] && [ -O "$socket" ]; then rm -f "$socket"; fi

if [ "$failed" -ne 0 ]; then
  cat "$home/app.log"
  exit 1
fi
echo "ok: the default store and the autostart entry were written"
