#!/bin/sh
# Every row of the performance table in one run, each against its floor
# measured in the same run: the local engine, the store's save, start-up,
# idle memory, idle CPU and wake-ups, and release -> paste. Run it from the
# checkout after `make build` (or `cmake --build build`); about 25 minutes on a
# loaded 8-core machine. Usage: bench/run_table.sh [BUILD_DIR]
set -eu
build=${1:-build}
echo "== machine: $(nproc) cores; load at start: $(uptime)"
echo "== engine_bench"
"$build/bench/engine_bench" 7
echo "== store_bench"
"$build/bench/store_bench" 15
echo "== startup_bench"
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$build/bench/startup_bench" 3 60 2>/dev/null
echo "== paste_road_bench"
TALVERO_BENCH_RUNS=11 flock /tmp/talvero-suite.lock \
  sh tests/backend/with_secret_service.sh running \
  sh tests/support/with_private_pulseaudio.sh \
  sh tests/support/with_private_desktop.sh "$build/bench/paste_road_bench" 2>/dev/null |
  grep -E "items|release|upload|PASSED|FAILED"
echo "== load at end: $(uptime)"
