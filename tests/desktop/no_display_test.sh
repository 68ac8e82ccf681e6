#!/usr/bin/env bash
# Started without a display, the application writes one line and ends with 101.
set -u
app=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
err="$home/stderr"
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" XDG_CONFIG_HOME="$home/config" \
  XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" "$app" 2>"$err" >/dev/null
code=$?
lines=$(grep -c . "$err")
if [ "$code" -ne 101 ] || [ "$lines" -ne 1 ]; then
  echo "FAIL: expected status 101 and one line, got status $code and:"
  cat "$err"
  exit 1
fi
echo "ok: $(cat "$err")"
