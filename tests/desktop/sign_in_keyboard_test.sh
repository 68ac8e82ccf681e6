#!/usr/bin/env bash
# Signing in to the built application by the keyboard alone, keys sent by
# XTest keycode to its focused window, against the loopback fake backend that
# sign_in_backend_host serves: Tab to "Email", type it, Tab to "Password",
# type it, Return. The backend must receive POST /auth/login with the typed
# values, the main view must appear, and the refresh token must be in the
# keychain and nowhere in config.json.
#
# Usage: sign_in_keyboard_test.sh TALVERO HOST FRESH_STORE_JSON
# Run it under its own server and a private keyring:
#   with_private_display.sh "-screen 0 1280x800x24 -noreset" with_secret_service.sh running sign_in_keyboard_test.sh ...
set -u
app=$(realpath "$1")
host=$(realpath "$2")
fresh_store=$3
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
host_pid="" app_pid=""
cleanup() {
  for each in "$app_pid" "$host_pid"; do
    if [ -n "$each" ] && kill -0 "$each" 2>/dev/null; then kill -KILL "$each"; fi
  done
  wait 2>/dev/null
  # The web view's helper processes may still be writing their caches.
  WAIT_TENTHS=100 wait_for rm -rf "$home" 2>/dev/null
}
trap cleanup EXIT

# Signed out, but signed in before: the first step opens in its Login mode.
data="$XDG_DATA_HOME/com.talverohq.desktop"
store="$data/config.json"
mkdir -p "$data"
"$python" - "$fresh_store" "$store" <<'PY'
import json, sys
record = json.load(open(sys.argv[1]))
record["settings"]["launchAtStartup"] = False
record["hasSignedInBefore"] = True
json.dump(record, open(sys.argv[2], "w"), indent=2)
PY

requests="$home/requests.jsonl"
"$host" "$requests" "$home/app.pid" "$app" >"$home/app.log" 2>&1 &
host_pid=$!
has_pid() { [ -s "$home/app.pid" ] || ! kill -0 "$host_pid" 2>/dev/null; }
wait_for has_pid && [ -s "$home/app.pid" ] || fail "the host did not start the application"
app_pid=$(cat "$home/app.pid")

window_or_gone() {
  wid=$(visible_windows Talvero | head -n 1)
  [ -n "$wid" ] || ! kill -0 "$app_pid" 2>/dev/null
}
wait_for window_or_gone
if ! kill -0 "$app_pid" 2>/dev/null; then
  wait "$host_pid"
  grep -q "another" "$home/app.log" && { echo "SKIP: another Talvero instance holds the launch"; exit 77; }
  fail "the application ended before showing its window"
fi
[ -n "$wid" ] || fail "the application showed no window within 60 s"
eval "$(xdotool getwindowgeometry --shell "$wid")"

# The sign-in step has loaded once its left panel shows its light blue.
signing_in() { [ "$(window_pixels 12 $((HEIGHT / 2)))" = "240 243 255" ]; }
wait_for signing_in || fail "the sign-in step did not appear within 60 s"

xdotool windowfocus "$wid"
focused() { [ "$(xdotool getwindowfocus)" = "$wid" ]; }
wait_for focused || fail "the main window did not take the keyboard focus"

# US-layout keycodes of the characters typed below.
declare -A code=([a]=38 [b]=56 [c]=54 [e]=26 [h]=43 [l]=46 [m]=58 [n]=57 [o]=32 [p]=33 [r]=27 [t]=28
  [u]=30 [x]=53 [2]=11 [.]=60)
tab=23 return=36 shift=50 at=11
type_text() {
  local text=$1 i char
  for ((i = 0; i < ${#text}; i++)); do
    char=${text:i:1}
    if [ "$char" = "@" ]; then
      xdotool keydown $shift key $at keyup $shift
    else
      xdotool key "${code[$char]}"
    fi
  done
}
xdotool key $tab
type_text "ann@example.com"
xdotool key $tab
type_text "hunter2"
xdotool key $return

sent_login() { grep -q '"path":"/auth/login"' "$requests" 2>/dev/null; }
wait_for sent_login || fail "no POST /auth/login within 60 s: $(cat "$requests" 2>/dev/null)"
"$python" - "$requests" <<'PY' || fail "the sign-in request does not carry the typed values"
import json, sys
logins = [json.loads(line) for line in open(sys.argv[1]) if '"/auth/login"' in line]
body = json.loads(logins[0]["body"])
assert logins[0]["method"] == "POST", logins[0]
assert body == {"email": "ann@example.com", "password": "hunter2"}, "unexpected body keys: %s" % sorted(body)
PY

wait_for main_view_shown || fail "the main view did not appear within 60 s"

grep -q "refresh-token-from-the-fake-backend" "$store" && fail "config.json holds the refresh token"
"$python" - "$store" <<'PY' || fail "config.json does not record the signed-in account"
import json, sys
auth = json.load(open(sys.argv[1]))["cachedAuthState"]
assert auth["authenticated"] is True and auth["needsOnboarding"] is False, auth
PY

kill -TERM "$app_pid"
wait "$host_pid"
host_code=$?
host_pid="" app_pid=""
[ "$host_code" -eq 0 ] || fail "the keychain does not hold the refresh token (host exit $host_code)"
echo "ok: signing in by keyboard reached the backend, kept the token in the keychain and opened the main view"
