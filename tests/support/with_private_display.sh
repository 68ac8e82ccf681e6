#!/bin/sh
# Runs a command on a private X server without a window manager:
#   with_private_display.sh "XVFB ARGUMENTS" CMD...
# Xvfb gets the arguments (e.g. "-screen 0 1280x800x24 -noreset"), and
# chooses its display number itself (-displayfd), so servers started at the
# same moment never race for one. It shares nothing with the caller's session
# (tests/support/private_servers.sh). The command finds the server through
# DISPLAY; its exit code is passed on. Exit 77 (skipped) when Xvfb is not
# installed.
set -u
command -v Xvfb >/dev/null 2>&1 || { echo "skipped: Xvfb is not installed"; exit 77; }
xvfb_args=$1
shift

. "$(dirname "$0")/private_servers.sh"
private_servers_begin || exit 1
trap private_servers_end EXIT
trap 'exit 143' INT TERM

# The arguments are split on purpose.
# shellcheck disable=SC2086
start_private_xvfb $xvfb_args || exit 1

"$@"
