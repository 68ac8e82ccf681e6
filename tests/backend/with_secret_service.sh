#!/bin/sh
# Runs a command inside a private D-Bus session, so that Secret Service tests
# never touch the user's own keyring:
#   with_secret_service.sh running CMD...  a fresh, unlocked GNOME keyring serves the bus
#   with_secret_service.sh absent CMD...   the bus can start no services at all
# The command sees TLV_TEST_SECRET_SERVICE set to the mode. Exits 77 (skipped)
# when the tools are not installed.
mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
command -v dbus-run-session >/dev/null 2>&1 || { echo "dbus-run-session missing: skipped"; exit 77; }
if [ "$mode" = absent ]; then
  TLV_TEST_SECRET_SERVICE=absent exec dbus-run-session --config-file="$here/empty_session_bus.conf" -- "$@"
fi
command -v gnome-keyring-daemon >/dev/null 2>&1 || { echo "gnome-keyring-daemon missing: skipped"; exit 77; }
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$scratch/home" "$scratch/runtime" "$scratch/data"
chmod 700 "$scratch/runtime"
HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/data" \
  dbus-run-session -- sh -c '
    printf "pw" | gnome-keyring-daemon --login >/dev/null 2>&1
    eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)"
    TLV_TEST_SECRET_SERVICE=running "$@"
  ' sh "$@"
