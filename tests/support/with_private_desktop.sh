#!/bin/sh
# Runs a command on a private X server with a window manager: Xvfb (24-bit,
# the display number chosen by the server through -displayfd) and openbox.
# The command finds the server through DISPLAY; its exit code is passed on.
# Exit 77 (skipped) when the tools are not installed.
set -u
for tool in Xvfb openbox xprop timeout; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  for p in "$wm_pid" "$xvfb_pid"; do
    if [ -n "$p" ]; then kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Polls "$@" every 0.1 s for at most 30 s.
wait_until() {
  tries=300
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# Emptied first, so a number is only read once the server wrote it.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display_written() { grep -q '^[0-9][0-9]*$' "$work/display" || ! kill -0 "$xvfb_pid" 2>/dev/null; }
wait_until display_written && kill -0 "$xvfb_pid" 2>/dev/null ||
  { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY
# The server has no access list of its own: the cookie of an outer xvfb-run
# would name another display.
unset XAUTHORITY

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_ready() { timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until wm_ready || { echo "openbox did not start:"; cat "$work/openbox.log"; exit 1; }

"$@"
