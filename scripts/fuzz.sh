#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz) with clang 14 in a build folder of
# their own and runs each for a while, starting from its committed seeds.
#   scripts/fuzz.sh SECONDS [TARGET...]
# Inputs a run finds are kept in <build folder>/corpus/<target> for the next
# run; an input that breaks a target is kept in <build folder>/findings and
# the script fails. Environment: FUZZ_BUILD_DIR (default build-fuzz),
# FUZZ_JOBS (compile jobs, default 3).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_EACH="${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}"
shift
SEEDS="$ROOT/tests/fuzz/corpus"

cmake -S "$ROOT/tests/fuzz" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$BUILD" -j"${FUZZ_JOBS:-3}"

if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for seeds in "$SEEDS"/*/; do targets+=("$(basename "$seeds")"); done
fi

mkdir -p "$BUILD/findings"
failed=()
for name in "${targets[@]}"; do
  binary="$BUILD/${name}_fuzzer"
  [ -x "$binary" ] || { echo "[fuzz] no target $name" >&2; failed+=("$name"); continue; }
  mkdir -p "$BUILD/corpus/$name"
  log="$BUILD/findings/$name.log"
  # The first folder takes the new inputs; the committed seeds are only read.
  if "$binary" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$BUILD/findings/$name-" "$BUILD/corpus/$name" "$SEEDS/$name" >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    inputs="$(find "$BUILD/corpus/$name" -type f | wc -l)"
    printf '[fuzz] %-22s ok   %9s runs in %ss, %s inputs kept\n' "$name" "${runs:-?}" "$SECONDS_EACH" "$inputs"
  else
    printf '[fuzz] %-22s FAILED (see %s)\n' "$name" "$log" >&2
    grep -E 'ERROR|property broken|SUMMARY|Test unit written' "$log" | head -5 >&2 || true
    failed+=("$name")
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "[fuzz] failed: ${failed[*]}" >&2
  exit 1
fi
