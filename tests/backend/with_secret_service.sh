#!/bin/sh
# Runs a command on a private D-Bus session bus, so that Secret Service tests
# never touch the user's own keyring:
#   with_secret_service.sh running CMD...  a fresh, unlocked GNOME keyring serves the bus
#   with_secret_service.sh absent CMD...   the bus can start no services at all
# The bus and the keyring share nothing with the caller's session
# (tests/support/private_servers.sh). The command sees TLV_TEST_SECRET_SERVICE
# set to the mode. Exits 77 (skipped) when the tools are not installed.
set -u
mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
command -v dbus-daemon >/dev/null 2>&1 || { echo "dbus-daemon missing: skipped"; exit 77; }
if [ "$mode" = running ]; then
  command -v gnome-keyring-daemon >/dev/null 2>&1 || { echo "gnome-keyring-daemon missing: skipped"; exit 77; }
fi

. "$here/../support/private_servers.sh"
private_servers_begin || exit 1
trap private_servers_end EXIT
trap 'exit 143' INT TERM

if [ "$mode" = absent ]; then
  start_private_bus "$here/empty_session_bus.conf" || exit 1
else
  start_private_bus || exit 1
  start_private_keyring || exit 1
fi
TLV_TEST_SECRET_SERVICE=$mode "$@"
