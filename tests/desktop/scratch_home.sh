# Sourced by the desktop test scripts that start the built application: a
# scratch home (HOME and the XDG folders) so nothing touches the real one, a
# closed local port as the backend so nothing leaves the machine, and a poll.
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

# Starts "$app" with its output in the file $1, its process id in $pid, and
# waits for its main window. Ends the script as skipped when another instance
# took the launch (it holds this user's socket); answers 1 with the
# exit status in $code when the application ended otherwise.
start_app_until_window() {
  "$app" >"$1" 2>&1 &
  pid=$!
  window_or_gone() { xdotool search --onlyvisible --name '^Talvero$' >/dev/null 2>&1 || ! kill -0 "$pid" 2>/dev/null; }
  wait_for window_or_gone
  kill -0 "$pid" 2>/dev/null && return 0
  wait "$pid"
  code=$?
  pid=""
  if [ "$code" -eq 0 ]; then
    echo "SKIP: another Talvero instance holds this user's single-instance socket"
    exit 77
  fi
  return 1
}

# Ends the script as failed with the application's log ($home/app.log).
fail() {
  echo "FAIL: $*"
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
