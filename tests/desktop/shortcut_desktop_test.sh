#!/usr/bin/env bash
# The built application, signed in, with the default shortcut "Fn" (Right
# Control on Linux) and a helper window of another process holding the focus:
# Right Control (X keycode 105) held starts a recording and released stops it;
# after Right Control+A, Right Control alone still starts one (a Control bit
# left behind by the combination would stop "Fn" from ever matching again).
#
# Seen from outside the process: a recording that starts shows the overlay
# panel (an X window titled "Recording"), and a stop ends in an error pill
# whose text the application writes to stderr ("[recording-overlay-error]":
# too short, no audio, or the closed backend port). The page events sent on
# the way have no outside witness here; the setup test checks them.
#
# Usage: shortcut_desktop_test.sh TALVERO PASTE_TARGET FRESH_STORE_JSON
# Run it under its own server: tests/support/with_private_display.sh "-screen 0 1280x800x24 -noreset".
set -u
app=$(realpath "$1")
helper=$2
fresh_store=$3
python=/usr/bin/python3

if [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: DISPLAY is not set"
  exit 77
fi
for tool in xdotool pulseaudio pactl timeout "$python"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

source "$(dirname "$0")/scratch_home.sh"
source "$(dirname "$0")/../support/private_servers.sh"
private_servers_begin || exit 1
# The per-user socket, in the scratch runtime folder.
socket="$XDG_RUNTIME_DIR/com_talverohq_desktop_si.sock"
pid=""
helper_pid=""
cleanup() {
  for p in "$pid" "$helper_pid"; do
    if [ -n "$p" ] && kill -0 "$p" 2>/dev/null; then
      kill -KILL "$p"
      wait "$p" 2>/dev/null
    fi
  done
  private_servers_end
  rm -rf "$home"
}
trap cleanup EXIT

# A private sound server whose null sink's monitor is the default microphone.
start_private_pulseaudio "$XDG_RUNTIME_DIR" \
  --load="module-null-sink sink_name=mic_sink" \
  --load="module-virtual-source source_name=vmic master=mic_sink.monitor" ||
  { echo "FAIL: no private sound server"; exit 1; }
timeout 5 pactl set-default-source vmic || exit 1

# Signed in, onboarding done, transcription by the (unreachable) backend.
store="$XDG_DATA_HOME/com.talverohq.desktop/config.json"
write_signed_in_store "$fresh_store" "$store"

# The main window shows once setup, and with it the keyboard threads, ran.
start_app_until_window "$home/app.log" || fail "$why"
running() { kill -0 "$pid" 2>/dev/null; }

# The helper window takes the focus once mapped and says so.
mkfifo "$home/helper.in"
"$helper" "helper" <"$home/helper.in" >"$home/helper.out" 2>"$home/helper.err" &
helper_pid=$!
exec 3>"$home/helper.in"
helper_focused() { grep -qx focus "$home/helper.out"; }
wait_for helper_focused || fail "the helper window never took the focus"

overlay_shown() { visible_windows Recording >/dev/null; }
overlay_hidden() { ! overlay_shown; }
stops() { grep -c '^\[recording-overlay-error\]' "$home/app.log"; }
stopped_since() { [ "$(stops)" -gt "$1" ]; }

# Holds Right Control until a recording shows; the first attempts may come
# before the shortcut manager registered "Fn", and a press right after a stop
# may meet the previous recording still being processed.
start_recording() {
  wait_for overlay_hidden || fail "the overlay panel never hid"
  local tries=20
  while [ "$tries" -gt 0 ]; do
    xdotool keydown 105
    if WAIT_TENTHS=30 wait_for overlay_shown; then return 0; fi
    xdotool keyup 105
    tries=$((tries - 1))
  done
  fail "Right Control never started a recording"
}

before=$(stops)
start_recording
xdotool keyup 105
wait_for stopped_since "$before" || fail "releasing Right Control did not stop the recording"

# Right Control+A while recording, then Right Control alone again.
before=$(stops)
start_recording
xdotool keydown 38 keyup 38 keyup 105
wait_for stopped_since "$before" || fail "the recording held with Right Control+A never stopped"
before=$(stops)
start_recording
xdotool keyup 105
wait_for stopped_since "$before" || fail "Right Control alone no longer stops a recording after Right Control+A"

running || fail "the application ended during the test"
kill -TERM "$pid"
gone() { ! running; }
wait_for gone || fail "the application did not end within 60 s of SIGTERM"
pid=""
if [ -S "$socket" ] && [ -O "$socket" ]; then rm -f "$socket"; fi
echo "ok: Right Control starts and stops recordings, also after Right Control+A"
