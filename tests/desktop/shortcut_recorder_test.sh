#!/usr/bin/env bash
# Recording a new shortcut on the Settings page of the built application,
# keys sent by XTest keycode, while the stored shortcut is held by the key
# source's X grabs. A helper window of another process reports the keys it
# gets; the main window and the helper take the keyboard focus in turn.
#   - With the capture open and the helper focused, Control+Shift+K (the
#     shortcut) reaches the helper whole and starts no recording.
#   - Back in the page, Control+Shift+K is recorded and stored as it is.
#   - Once the capture ended, Control+Shift+K in the helper starts a
#     recording again and its K is kept from the helper.
#   - With the shortcut "A", pressing A in the recorder stores "A".
# A recording that starts shows the overlay panel (an X window titled
# "Recording"); one that stops ends in an error pill the application writes
# to stderr ("[recording-overlay-error]"; the backend port is closed).
#
# Usage: shortcut_recorder_test.sh TALVERO PASTE_TARGET FRESH_STORE_JSON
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
  # The web view's helper processes may still be writing their caches.
  WAIT_TENTHS=100 wait_for rm -rf "$home" 2>/dev/null
}
trap cleanup EXIT

start_private_pulseaudio "$XDG_RUNTIME_DIR" \
  --load="module-null-sink sink_name=mic_sink" \
  --load="module-virtual-source source_name=vmic master=mic_sink.monitor" ||
  { echo "FAIL: no private sound server"; exit 1; }
timeout 5 pactl set-default-source vmic || exit 1

store="$XDG_DATA_HOME/com.talverohq.desktop/config.json"
write_signed_in_store "$fresh_store" "$store"
"$python" - "$store" <<'PY'
import json, sys
record = json.load(open(sys.argv[1]))
record["settings"]["shortcut"] = "Control+Shift+K"
json.dump(record, open(sys.argv[1], "w"), indent=2)
PY
stored_shortcut() { "$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))["settings"]["shortcut"])' "$store"; }

# Failures of one case are counted and the next cases still run.
failures=0
check_failed() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

start_app_until_window "$home/app.log" || fail "$why"
running() { kill -0 "$pid" 2>/dev/null; }
eval "$(xdotool getwindowgeometry --shell "$wid")"
wait_for main_view_shown || fail "the main view did not load within 60 s"

# The helper maps at the screen's corner, over none of the points used below,
# and reports each time it gets the focus.
mkfifo "$home/helper.in"
"$helper" "helper" <"$home/helper.in" >"$home/helper.out" 2>"$home/helper.err" &
helper_pid=$!
exec 3>"$home/helper.in"
helper_lines() { grep -c "^$1\$" "$home/helper.out"; }
helper_window() { helper_wid=$(visible_windows "paste target" | head -n 1) && [ -n "$helper_wid" ]; }
wait_for helper_window || fail "the helper window never showed"
# It asks for the focus itself once mapped: that comes first, or it would take
# the focus from the main window later.
first_focus() { [ "$(helper_lines focus)" -ge 1 ]; }
wait_for first_focus || fail "the helper window never took the focus"

# A window has the focus once X says so; the helper's own report comes after
# GTK handled the change, and only then do its key reports count.
focus_helper() {
  local before
  before=$(helper_lines focus)
  xdotool windowfocus "$helper_wid"
  helper_focused_again() { [ "$(helper_lines focus)" -gt "$before" ]; }
  wait_for helper_focused_again ||
    fail "the helper window did not take the focus ($(xdotool getwindowfocus) has it, helper $helper_wid): $(tr '\n' ' ' <"$home/helper.out")"
}
focus_main() {
  xdotool windowfocus "$wid"
  main_focused() { [ "$(xdotool getwindowfocus)" = "$wid" ]; }
  wait_for main_focused || fail "the main window did not take the focus"
}

# Settings, scrolled to its end: the shortcut box is then at a fixed place.
focus_main
for key in 23 23 23 23 23 36; do xdotool key "$key"; done  # Tab to "Settings", Return
settings_open() { [ "$(window_pixels 200 246)" = "240 243 255" ]; }
wait_for settings_open || fail "Tab ×5 and Return did not open Settings within 60 s"
xdotool mousemove $((X + 600)) $((Y + 48)) click 1 key 115  # the page's title, End
box_x=910 box_y=255
box_colour() { window_pixels "$box_x" "$box_y"; }
capturing() { [ "$(box_colour)" = "240 243 255" ]; }
not_capturing() { [ "$(box_colour)" = "255 255 255" ]; }
at_the_end() { [ "$(window_pixels "$box_x" "$box_y" 1010 403 | tr '\n' /)" = "255 255 255/77 115 255/" ]; }
wait_for at_the_end || fail "the Settings page did not scroll to its end"

# Focuses the main window and clicks the shortcut box; the page then captures.
open_capture() {
  focus_main
  wait_for not_capturing || fail "the shortcut box is still capturing"
  xdotool mousemove $((X + box_x)) $((Y + box_y)) click 1
  wait_for capturing || fail "a click on the shortcut box did not start a capture"
}
# The store is written through a new file renamed over the old one, so a
# write shows as a new inode even when the text stays the same.
store_file_id() { stat -c %i "$store"; }
# After the page committed a capture, the store is written again.
wait_for_commit() {
  local before=$1
  store_written() { [ "$(store_file_id)" != "$before" ]; }
  wait_for not_capturing || { check_failed "$2: the capture never ended"; return 1; }
  wait_for store_written || { check_failed "$2: the store was not written"; return 1; }
}

overlay_shown() { visible_windows Recording >/dev/null; }
overlay_hidden() { ! overlay_shown; }
stops() { grep -c '^\[recording-overlay-error\]' "$home/app.log"; }
stopped_since() { [ "$(stops)" -gt "$1" ]; }
key_reports() { grep -c "^key:press:$1:" "$home/helper.out"; }

# Holds the keys (X keycodes) in the focused helper until a recording shows;
# the first attempts may come before the shortcut is registered, and their
# keys reach the helper. Answers 1 when the last key of the attempt that
# started the recording reached the helper.
record_in_helper() {
  local tries=20 key last=${!#} stops_before presses_before
  wait_for overlay_hidden || fail "the overlay panel never hid"
  stops_before=$(stops)
  while [ "$tries" -gt 0 ]; do
    presses_before=$(key_reports "$last")
    for key in "$@"; do xdotool keydown "$key"; done
    if WAIT_TENTHS=30 wait_for overlay_shown; then break; fi
    for key in "$@"; do xdotool keyup "$key"; done
    tries=$((tries - 1))
  done
  [ "$tries" -gt 0 ] || fail "keys $* never started a recording"
  for key in "$@"; do xdotool keyup "$key"; done
  wait_for stopped_since "$stops_before" || fail "releasing keys $* did not stop the recording"
  [ "$(key_reports "$last")" -eq "$presses_before" ]
}

control=37 shift=50 k=45 a=38

# The shortcut works and its K stays away from the helper.
focus_helper
record_in_helper $control $shift $k || check_failed "K of the shortcut reached the helper before any capture"

# The capture open, the shortcut goes whole to the helper and starts nothing.
open_capture
focus_helper
stops_before=$(stops)
presses_before=$(key_reports $k)
xdotool keydown $control keydown $shift keydown $k keyup $k keyup $shift keyup $control
whole_release() { grep -q "^key:release:$k:control+shift\$" "$home/helper.out"; }
if WAIT_TENTHS=100 wait_for whole_release; then
  [ "$(key_reports $k)" -gt "$presses_before" ] || check_failed "the helper got K's release but not its press"
else
  check_failed "Control+Shift+K pressed in the helper during a capture did not reach it whole: $(tail -n 6 "$home/helper.out" | tr '\n' ' ')"
fi

# Back in the page, the same keys are recorded as they are.
focus_main
capturing || check_failed "the capture ended when the helper took the focus"
before=$(store_file_id)
xdotool keydown $control keydown $shift keydown $k keyup $k keyup $shift keyup $control
if wait_for_commit "$before" "recording Control+Shift+K"; then
  [ "$(stored_shortcut)" = "Control+Shift+K" ] ||
    check_failed "recording Control+Shift+K while it is the shortcut stored \"$(stored_shortcut)\""
fi
[ "$(stops)" -eq "$stops_before" ] ||
  check_failed "the shortcut started a recording while the page captured ($stops_before stops before, $(stops) after)"

# The capture over, the shortcut records again and keeps its K.
focus_helper
record_in_helper $control $shift $k || check_failed "K of the shortcut reached the helper after the capture"

# "A" recorded, then recorded again while it is the shortcut.
open_capture
before=$(store_file_id)
xdotool keydown $a keyup $a
wait_for_commit "$before" "recording A" || fail "the first recording of A did not end"
[ "$(stored_shortcut)" = "A" ] || fail "recording A stored \"$(stored_shortcut)\""
focus_helper
record_in_helper $a || check_failed "A, the shortcut, reached the helper"
open_capture
before=$(store_file_id)
stops_before=$(stops)
xdotool keydown $a keyup $a
if wait_for_commit "$before" "recording A while it is the shortcut"; then
  [ "$(stored_shortcut)" = "A" ] || check_failed "recording A while it is the shortcut stored \"$(stored_shortcut)\""
fi
[ "$(stops)" -eq "$stops_before" ] || check_failed "A started a recording while the page captured"

running || fail "the application ended during the test"
[ "$failures" -eq 0 ] || fail "$failures case(s) failed"
kill -TERM "$pid"
gone() { ! running; }
wait_for gone || fail "the application did not end within 60 s of SIGTERM"
pid=""
if [ -S "$socket" ] && [ -O "$socket" ]; then rm -f "$socket"; fi
echo "ok: the shortcut is recorded while held, reaches other windows during a capture, and is kept after it"
