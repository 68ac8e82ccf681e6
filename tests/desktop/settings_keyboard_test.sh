#!/usr/bin/env bash
# The built application's Settings page driven by the keyboard alone, keys
# sent by XTest keycode to its focused window: Tab to the sidebar's
# "Settings", Return, Tab past the lower sidebar entries and the "Cloud" card
# to the "Local" card, Space. With a local model installed the choice is
# saved: config.json then holds "transcriptionMode": "local" and every other
# setting as it was.
#
# Usage: settings_keyboard_test.sh TALVERO FRESH_STORE_JSON
# Run it under its own server: tests/support/with_private_display.sh "-screen 0 1280x800x24 -noreset".
set -u
app=$(realpath "$1")
fresh_store=$2
here=$(dirname "$0")
python=/usr/bin/python3

if [ -z "${DISPLAY:-}" ]; then
  echo "SKIP: DISPLAY is not set"
  exit 77
fi
for tool in xdotool "$python"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done

source "$here/scratch_home.sh"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
  fi
  # The web view's helper processes may still be writing their caches.
  WAIT_TENTHS=100 wait_for rm -rf "$home" 2>/dev/null
}
trap cleanup EXIT

# Signed in, onboarding done, cloud mode, and the English model's files in
# place (their presence is what makes a model count as installed).
data="$XDG_DATA_HOME/com.talverohq.desktop"
store="$data/config.json"
model="$data/parakeet-models/parakeet-tdt-0.6b-v3-int8"
mkdir -p "$model"
touch "$model/encoder-model.int8.onnx" "$model/decoder_joint-model.int8.onnx" "$model/nemo128.onnx" "$model/vocab.txt"
write_signed_in_store "$fresh_store" "$store"
cp "$store" "$home/seeded.json"

start_app_until_window "$home/app.log" || fail "$why"

eval "$(xdotool getwindowgeometry --shell "$wid")"
wait_for main_view_shown || fail "the main view did not load within 60 s"

xdotool windowfocus "$wid"
focused() { [ "$(xdotool getwindowfocus)" = "$wid" ]; }
wait_for focused || fail "the main window did not take the keyboard focus"

# Each step waits for what it shows, so no key is sent to a page still being
# replaced: the sidebar's "Settings" chosen (light blue), then the save.
tab=23 return=36 space=65
press() { for key in "$@"; do xdotool key "$key"; done; }
press $tab $tab $tab $tab $tab $return      # Home .. Settings, open it
settings_open() { [ "$(window_pixels 200 246)" = "240 243 255" ]; }
wait_for settings_open || fail "Tab ×5 and Return did not open Settings within 60 s"
press $tab $tab $tab $tab $tab $space       # Help, Feedback, Account, Cloud, Local: choose it

saved() { grep -q '"transcriptionMode": "local"' "$store"; }
wait_for saved || fail "config.json does not hold the local mode within 60 s: $(cat "$store")"

"$python" - "$home/seeded.json" "$store" <<'PY' || fail "other settings changed"
import json, sys
seeded = json.load(open(sys.argv[1]))["settings"]
stored = json.load(open(sys.argv[2]))["settings"]
seeded["transcriptionMode"] = "local"
# The page sends the languages list it keeps, empty when none was stored.
seeded.setdefault("recentLanguages", [])
changed = {key for key in seeded.keys() | stored.keys() if seeded.get(key) != stored.get(key)}
# The native side keeps the history apart and stores [] under this key.
changed.discard("transcriptionHistory")
if changed:
    print("changed:", {key: (seeded.get(key), stored.get(key)) for key in sorted(changed)})
    sys.exit(1)
PY
echo "ok: the Local card chosen by keyboard is saved in config.json"
