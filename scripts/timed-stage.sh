#!/usr/bin/env bash
# Runs one stage of the build or the tests and prints how long it took, so the
# CI log shows where the time goes: timed-stage.sh NAME COMMAND [ARG...]
set -uo pipefail
name="$1"
shift
start=$(date +%s)
"$@"
rc=$?
elapsed=$(($(date +%s) - start))
if [ "$rc" -eq 0 ]; then
  printf '[stage] %s: %d min %02d s\n' "$name" $((elapsed / 60)) $((elapsed % 60))
else
  printf '[stage] %s: failed (exit %d) after %d min %02d s\n' "$name" "$rc" $((elapsed / 60)) $((elapsed % 60))
fi
exit "$rc"
