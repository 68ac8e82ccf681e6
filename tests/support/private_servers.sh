# Sourced (POSIX sh) by every script that starts a server for tests: sound,
# D-Bus, keyring, X and window manager. Each server is private to the script
# that started it and shares nothing with the caller's session: it runs with
# a scratch home and runtime folder of its own (so no cookie, lock, socket or
# setting of the caller's is read or written) and with no session bus unless
# it is the bus (libdbus and GDBus would otherwise join the caller's bus, or
# autolaunch one per display through dbus-launch, and two servers would then
# compete for one name on it, as PulseAudio does for org.PulseAudio1).
#
#   private_servers_begin           makes the scratch folder $private_dir
#   private_servers_end             stops every server started, removes it
#   private_runtime_dir             exports XDG_RUNTIME_DIR, a fresh 0700 folder
#   start_private_bus [CONFIG]      a dbus-daemon (session.conf by default);
#                                   exports DBUS_SESSION_BUS_ADDRESS
#   start_private_keyring           an unlocked GNOME keyring serving that bus
#   start_private_pulseaudio DIR LOAD...
#                                   PulseAudio with its native socket in DIR/pulse
#                                   (DIR a runtime folder of the caller's own)
#                                   and the given --load modules; exports
#                                   PULSE_SERVER and PULSE_RUNTIME_PATH
#   private_pulse_clients           PulseAudio clients use no file of the
#                                   caller's and start no server
#   start_private_xvfb ARGS...      Xvfb with these arguments, the display
#                                   number chosen by the server; exports DISPLAY
#   start_private_window_manager    openbox on $DISPLAY
#   private_wait_until CMD...       polls CMD every 0.1 s for at most 30 s
#
# A start function answers 1 after printing the server's log when it fails.
# The caller traps EXIT (and INT, TERM) to private_servers_end.

private_servers_begin() {
  private_dir=$(mktemp -d) || return 1
  private_pids=""
  private_bus_pids=""
  private_pulse_pid_file=""
  mkdir -p "$private_dir/home" "$private_dir/server-run"
  chmod 700 "$private_dir/server-run"
}

private_servers_end() {
  [ -n "${private_dir:-}" ] || return 0
  if [ -n "$private_pulse_pid_file" ] && [ -f "$private_pulse_pid_file" ]; then
    kill "$(cat "$private_pulse_pid_file")" 2>/dev/null
  fi
  # Children of this shell are reaped; the daemons that forked away are not
  # ours to wait for.
  for p in $private_pids; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  # The keyring, and the services a bus started, end with their bus.
  for p in $private_bus_pids; do kill "$p" 2>/dev/null; done
  rm -rf "$private_dir"
  private_dir=""
}

# Runs "$@" as a private server: the scratch home, XDG folders and runtime
# folder, and no session bus ("disabled:" also keeps libdbus from
# autolaunching one) unless $private_server_bus names one.
# private_server_exec replaces the calling (sub)shell, so that a server
# started in the background has $! as its process id.
private_server() { (private_server_exec "$@"); }
private_server_exec() {
  exec env -u SESSION_MANAGER -u WAYLAND_DISPLAY \
    HOME="$private_dir/home" XDG_CONFIG_HOME="$private_dir/home/config" \
    XDG_DATA_HOME="$private_dir/home/data" XDG_CACHE_HOME="$private_dir/home/cache" \
    XDG_STATE_HOME="$private_dir/home/state" XDG_RUNTIME_DIR="$private_dir/server-run" \
    DBUS_SESSION_BUS_ADDRESS="${private_server_bus:-disabled:}" "$@"
}

private_wait_until() {
  private_tries=300
  until "$@"; do
    private_tries=$((private_tries - 1))
    [ "$private_tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

private_runtime_dir() {
  XDG_RUNTIME_DIR=$(mktemp -d "$private_dir/run.XXXXXX") || return 1
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
}

start_private_bus() {
  command -v dbus-daemon >/dev/null 2>&1 || { echo "dbus-daemon is not installed"; return 1; }
  if [ $# -gt 0 ]; then set -- --config-file="$1"; else set -- --session; fi
  # The services it starts get its environment, and their bus's address.
  private_server dbus-daemon "$@" --fork --nopidfile --print-address=3 --print-pid=4 \
    3>"$private_dir/bus.address" 4>"$private_dir/bus.pid" 2>"$private_dir/bus.log" ||
    { echo "dbus-daemon did not start:"; cat "$private_dir/bus.log"; return 1; }
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$private_dir/bus.address")
  private_bus_pids="$private_bus_pids $(cat "$private_dir/bus.pid")"
  export DBUS_SESSION_BUS_ADDRESS
}

# Joins the bus started last (the keyring serves the caller's bus, so that
# is the one exception to "no session bus"), with its files in the scratch
# home.
start_private_keyring() {
  command -v gnome-keyring-daemon >/dev/null 2>&1 || { echo "gnome-keyring-daemon is not installed"; return 1; }
  keyring_run="$private_dir/keyring-run"
  mkdir -p "$keyring_run"
  chmod 700 "$keyring_run"
  private_server env DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" XDG_RUNTIME_DIR="$keyring_run" \
    sh -c 'printf pw | gnome-keyring-daemon --login && gnome-keyring-daemon --start --components=secrets' \
    >"$private_dir/keyring.log" 2>&1 ||
    { echo "gnome-keyring-daemon did not start:"; cat "$private_dir/keyring.log"; return 1; }
}

# PulseAudio clients (libpulse, and ALSA's plug-in through it) neither read
# the caller's client.conf nor start a server of their own (autospawn) when
# they find none, nor make a cookie in the caller's home: the private servers
# take any client of their socket (auth-anonymous).
private_pulse_clients() {
  PULSE_CLIENTCONFIG="$private_dir/pulse-client.conf"
  printf 'autospawn = no\n' >"$PULSE_CLIENTCONFIG"
  PULSE_COOKIE="$private_dir/pulse-cookie"
  export PULSE_CLIENTCONFIG PULSE_COOKIE
  unset PULSE_SINK PULSE_SOURCE
}

start_private_pulseaudio() {
  for tool in pulseaudio pactl timeout; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed"; return 1; }
  done
  PULSE_RUNTIME_PATH="$1/pulse"
  shift
  mkdir -p "$PULSE_RUNTIME_PATH"
  PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
  export PULSE_RUNTIME_PATH PULSE_SERVER
  private_pulse_clients
  private_pulse_pid_file="$PULSE_RUNTIME_PATH/pid"
  private_server timeout 20 pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" \
    "$@" >"$private_dir/pulseaudio.log" 2>&1 ||
    { echo "pulseaudio did not start:"; cat "$private_dir/pulseaudio.log"; return 1; }
  private_wait_until private_pulse_answers || { echo "pulseaudio does not answer"; return 1; }
}
private_pulse_answers() { timeout 5 pactl info >/dev/null 2>&1; }

start_private_xvfb() {
  # Emptied first, so a number is only read once the server wrote it.
  : >"$private_dir/display"
  private_server_exec Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$private_dir/display" 2>"$private_dir/xvfb.log" &
  private_xvfb_pid=$!
  private_pids="$private_pids $private_xvfb_pid"
  private_wait_until private_display_written && kill -0 "$private_xvfb_pid" 2>/dev/null ||
    { echo "Xvfb did not start:"; cat "$private_dir/xvfb.log"; return 1; }
  DISPLAY=":$(cat "$private_dir/display")"
  export DISPLAY
  # The server has no access list of its own: the caller's cookie would name
  # another display.
  unset XAUTHORITY
}
private_display_written() {
  grep -q '^[0-9][0-9]*$' "$private_dir/display" || ! kill -0 "$private_xvfb_pid" 2>/dev/null
}

# Openbox announces itself on the root window (_NET_SUPPORTING_WM_CHECK)
# before it has taken up the windows already there; a window mapped in that
# time was seen never to be managed, nor shown. Its startup command runs once
# it has.
start_private_window_manager() {
  private_server_exec openbox --sm-disable --startup "touch '$private_dir/openbox-started'" \
    >"$private_dir/openbox.log" 2>&1 &
  private_pids="$private_pids $!"
  private_wait_until private_window_manager_ready ||
    { echo "openbox did not start:"; cat "$private_dir/openbox.log"; return 1; }
}
private_window_manager_ready() { [ -e "$private_dir/openbox-started" ]; }
