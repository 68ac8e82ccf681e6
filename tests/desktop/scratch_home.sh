# Sourced by the desktop test scripts that start the built application: a
# scratch home (HOME and the XDG folders) so nothing touches the real one, a
# closed local port as the backend so nothing leaves the machine, and the
# helpers the scripts share: a poll, finding windows, reading the screen.
home=$(mktemp -d)
mkdir -m 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime"
export API_BASE_URL="http://127.0.0.1:9"

# Polls `$@` every 0.1 s until it succeeds or WAIT_TENTHS tenths of a second
# (60 s by default) have passed.
wait_for() {
  local tries=${WAIT_TENTHS:-600}
  until "$@"; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then return 1; fi
    sleep 0.1
  done
}

# Prints the visible windows titled $1 (more search options may follow) and
# answers whether there is one. xdotool stops at the first X error and prints
# nothing then, as when a window goes away while it walks the window tree (the
# web view makes and drops windows while it starts); such a walk is repeated,
# so a window that is there is never reported missing.
visible_windows() {
  local title=$1 found
  shift
  while :; do
    found=$(xdotool search --onlyvisible "$@" --name "^$title\$" 2>"$home/search.err")
    grep -q "X Error" "$home/search.err" || break
  done
  [ -n "$found" ] && echo "$found"
}

# Starts "$app" with its output in the file $1, its process id in $pid, and
# waits for its main window, whose id is then in $wid. Ends the script as
# skipped when another instance took the launch (it holds this user's socket);
# otherwise answers 1 with the reason in $why.
start_app_until_window() {
  "$app" >"$1" 2>&1 &
  pid=$!
  window_or_gone() {
    wid=$(visible_windows Talvero | head -n 1)
    [ -n "$wid" ] || ! kill -0 "$pid" 2>/dev/null
  }
  wait_for window_or_gone
  if kill -0 "$pid" 2>/dev/null; then
    [ -n "$wid" ] && return 0
    why="the application showed no window within 60 s"
    return 1
  fi
  wait "$pid"
  local code=$?
  pid=""
  if [ "$code" -eq 0 ]; then
    echo "SKIP: another Talvero instance holds this user's single-instance socket"
    exit 77
  fi
  why="the application ended with $code before showing its window"
  return 1
}

screen_tool="$(dirname "${BASH_SOURCE[0]}")/screen.py"

# Prints the colours ("R G B", a line each) of the points given as X Y pairs
# inside the window whose origin is in $X and $Y, all read from one picture.
window_pixels() {
  local points=()
  while [ $# -ge 2 ]; do
    points+=($((X + $1)) $((Y + $2)))
    shift 2
  done
  /usr/bin/python3 "$screen_tool" pixels "${points[@]}"
}

# Whether the main window ($X $Y $WIDTH $HEIGHT) shows the main view: the
# sidebar's pure white, Home chosen in it (light blue) and the page's brand
# white, in one picture. The blank page before it is white throughout and the
# loading screen brand white throughout, so colours read one after the other
# could take the one and the other for the main view.
main_view_shown() {
  [ "$(window_pixels 6 $((HEIGHT / 2)) 200 86 $((WIDTH - 20)) $((HEIGHT - 20)) | tr '\n' /)" = \
    "255 255 255/240 243 255/246 245 250/" ]
}

# Ends the script as failed with the application's log ($home/app.log). With
# TEST_SCREENSHOTS set, a picture of the screen is kept in that folder.
fail() {
  echo "FAIL: $*"
  if [ -n "${TEST_SCREENSHOTS:-}" ]; then
    local picture="$TEST_SCREENSHOTS/$(basename "$0" .sh)-$$.png"
    /usr/bin/python3 "$screen_tool" save "$picture" && echo "screen: $picture"
  fi
  echo "--- application log"
  cat "$home/app.log"
  exit 1
}

# Writes the store $2 from the default record $1: signed in, onboarding done,
# cloud mode, launch at login off.
write_signed_in_store() {
  mkdir -p "$(dirname "$2")"
  /usr/bin/python3 - "$1" "$2" <<'EOF'
import json, sys
record = json.load(open(sys.argv[1]))
record["settings"]["transcriptionMode"] = "remote"
record["settings"]["launchAtStartup"] = False
record["onboardingCompleted"] = True
record["hasSignedInBefore"] = True
record["cachedAuthState"] = {
    "authenticated": True, "offline": False, "needsOnboarding": False,
    "user": {"id": "user-1", "email": "ann@example.com", "onboardingCompleted": True},
    "profile": None, "lastSyncedAt": "2026-01-01T00:00:00Z"}
json.dump(record, open(sys.argv[2], "w"), indent=2)
EOF
}
