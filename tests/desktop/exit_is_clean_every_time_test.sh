#!/usr/bin/env bash
# The application's exit is clean every time. It once let the libraries'
# finalisers run while the key listener's thread was still closing its X
# connection, which corrupted the heap and aborted about one exit in six. Each
# of RUNS starts of the no-account self-test must end with its own status 1,
# never with a signal, so a return of that race shows with high probability.
set -u
app=$1
runs=${2:-12}
. "$(dirname "$0")/scratch_home.sh"
trap 'rm -rf "$home"' EXIT
err="$home/stderr"
for run in $(seq 1 "$runs"); do
  TLV_SELF_TEST_RECORDING=1 CI=true timeout 120 "$app" 2>"$err" >/dev/null
  code=$?
  if [ "$code" -eq 0 ]; then
    echo "SKIP: another Talvero instance holds /tmp/com_talverohq_desktop_si.sock"
    exit 77
  fi
  if [ "$code" -ne 1 ]; then
    echo "FAIL: run $run of $runs ended with status $code (a status over 128 is a signal):"
    cat "$err"
    exit 1
  fi
done
echo "ok: $runs runs, each ended with status 1"
