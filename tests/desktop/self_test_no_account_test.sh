#!/usr/bin/env bash
# The recording self-test of the built application with no account: the start
# is refused, the refusal is printed and the process ends with 1.
#   self_test_no_account_test.sh TALVERO [RUNS]
# With RUNS, the application is started that many times and every run must end
# so. The exit once let the libraries' finalisers run while the key listener's
# thread was still closing its X connection, which corrupted the heap and
# aborted about one exit in six; many runs show a return of that race.
set -u
app=$1
runs=${2:-1}
. "$(dirname "$0")/scratch_home.sh"
trap 'rm -rf "$home"' EXIT
err="$home/stderr"
for run in $(seq 1 "$runs"); do
  TLV_SELF_TEST_RECORDING=1 CI=true timeout 120 "$app" 2>"$err" >/dev/null
  code=$?
  if [ "$code" -eq 0 ]; then
    echo "SKIP: another Talvero instance holds this user's single-instance socket"
    exit 77
  fi
  if [ "$code" -ne 1 ] || ! grep -qx '\[self-test\] recording start failed: Sign in to use Talvero.' "$err"; then
    echo "FAIL: run $run of $runs: expected status 1 and the start-failed line, got status $code (over 128: a signal) and:"
    cat "$err"
    exit 1
  fi
done
echo "ok ($runs runs): $(grep '^\[self-test\]' "$err" | tr '\n' ' ')"
