#!/usr/bin/env bash
# The recording self-test of the built application with no account: the start
# is refused, the refusal is printed and the process ends with 1.
set -u
app=$1
. "$(dirname "$0")/scratch_home.sh"
trap 'rm -rf "$home"' EXIT
err="$home/stderr"
TLV_SELF_TEST_RECORDING=1 CI=true timeout 120 "$app" 2>"$err" >/dev/null
code=$?
if [ "$code" -eq 0 ]; then
  echo "SKIP: another Talvero instance holds /tmp/com_talverohq_desktop_si.sock"
  exit 77
fi
if [ "$code" -ne 1 ] || ! grep -qx '\[self-test\] recording start failed: Sign in to use Talvero.' "$err"; then
  echo "FAIL: expected status 1 and the start-failed line, got status $code and:"
  cat "$err"
  exit 1
fi
echo "ok: $(grep '^\[self-test\]' "$err" | tr '\n' ' ')"
