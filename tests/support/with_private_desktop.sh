#!/bin/sh
# Runs a command on a private X server with a window manager: Xvfb (24-bit,
# the display number chosen by the server through -displayfd) and openbox,
# neither sharing anything with the caller's session
# (tests/support/private_servers.sh). The command finds the server through
# DISPLAY; its exit code is passed on. Exit 77 (skipped) when the tools are
# not installed.
set -u
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

. "$(dirname "$0")/private_servers.sh"
private_servers_begin || exit 1
trap private_servers_end EXIT
trap 'exit 143' INT TERM

start_private_xvfb -screen 0 1280x800x24 -noreset || exit 1
start_private_window_manager || exit 1

"$@"
