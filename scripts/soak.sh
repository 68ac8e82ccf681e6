#!/usr/bin/env bash
# Usage: scripts/soak.sh [RUNS]   (default 10; `make soak` builds both first)
#
# Runs the native test suite (build/) and the sanitizer test suite
# (build-asan/) RUNS times each at -j$(nproc), the two side by side so that
# each loads the machine for the other, with CPU burners on top for the whole
# soak. A test that fails only under load fails here. Every failed test is
# reported with its output; the full log of each run is kept under
# build/soak/, beside the screen pictures that failing desktop tests take.
# Exits non-zero when any run failed.
set -euo pipefail

runs=${1:-10}
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [RUNS]" >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
burners=${SOAK_BURNERS:-$((jobs / 2))}
logs=$root/build/soak

for dir in build build-asan; do
  [[ -f $root/$dir/CTestTestfile.cmake ]] || { echo "$root/$dir is not built: run make build asan-build" >&2; exit 2; }
done

# The test environments come from the Makefile, so the soak runs the tests
# exactly as `make test` does.
make_var() { make -s --no-print-directory -C "$root" "print-$1"; }
read -r -a test_env <<<"$(make_var TEST_ENV)"
read -r -a sanitizer_env <<<"$(make_var SANITIZER_ENV)"
xvfb_server_args=$(make_var XVFB_SERVER_ARGS)

rm -rf "$logs"
mkdir -p "$logs"

pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_all EXIT

for ((i = 0; i < burners; i++)); do
  (while :; do :; done) &
  pids+=($!)
done

# CTest's closing count, e.g. "100% tests passed, 0 tests failed out of 664".
summary() { grep -o '[0-9]*% tests passed.*' "$1" || echo "no result"; }

# run_suite NAME BUILD_DIR ENV...: RUNS runs of one suite.
run_suite() {
  local name=$1 dir=$2
  shift 2
  local run log started
  for ((run = 1; run <= runs; run++)); do
    log=$logs/$name-$run.log
    started=$SECONDS
    # The session as the Makefile gives it; the X server's output is kept
    # beside the run's log.
    if env "$@" TEST_SCREENSHOTS="$logs" TEST_XVFB_LOG="$logs/$name-$run.xvfb.log" \
      sh "$root/tests/support/test_session.sh" "$xvfb_server_args" \
      ctest --test-dir "$root/$dir" --output-on-failure -j"$jobs" >"$log" 2>&1; then
      echo "$name run $run/$runs passed in $((SECONDS - started)) s: $(summary "$log")"
    else
      echo "$name run $run/$runs FAILED in $((SECONDS - started)) s: $(summary "$log"); $log"
      echo "$log" >>"$logs/$name.failed"
    fi
  done
}

run_suite native build "${test_env[@]}" &
native=$!
pids+=("$native")
run_suite sanitizer build-asan "${sanitizer_env[@]}" "${test_env[@]}" &
sanitizer=$!
pids+=("$sanitizer")
wait "$native" "$sanitizer" || true

# The output of each failed test, cut from the run's log: from its result
# line to the next test's start or result.
print_failures() {
  local log=$1
  local tests
  tests=$(sed -n '/The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p')
  if [[ -z $tests ]]; then
    echo "--- $log (no test failed; the run itself did):"
    tail -n 40 "$log"
    return
  fi
  for test in $tests; do
    echo "--- $test ($log):"
    awk -v name="$test" '
      $0 ~ "Test +#[0-9]+: " && index($0, " " name " ") { printing = 1; print; next }
      printing && ($0 ~ "^ *Start +[0-9]+: " || $0 ~ "^ *[0-9]+/[0-9]+ Test +#") { printing = 0 }
      printing { print }
    ' "$log"
  done
}

status=0
for name in native sanitizer; do
  failed=0
  [[ -f $logs/$name.failed ]] && failed=$(wc -l <"$logs/$name.failed")
  echo "$name suite: $runs runs, $failed failed"
  if ((failed > 0)); then
    status=1
    while read -r log; do print_failures "$log"; done <"$logs/$name.failed"
  fi
done
exit "$status"
