#!/bin/sh
# Runs every fuzz target in a build folder for a number of seconds each, starting from the
# seed corpus in fuzz/corpus/<target>. Stops with a failure at the first finding, which
# libFuzzer writes as <target>-crash-*, -leak-* or -timeout-* into the working folder.
#   fuzz/run.sh <folder with fuzz_* executables> <seconds> [target ...]
set -eu
bin="$1"
seconds="$2"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"
work="${VANTARO_FUZZ_WORK:-$bin/work}"
mkdir -p "$work"
targets="$*"
[ -n "$targets" ] || targets="$(cd "$bin" && ls fuzz_* | sed 's/^fuzz_//')"
for name in $targets; do
  corpus="$work/$name"
  mkdir -p "$corpus"
  seeds="$here/corpus/$name"
  [ -d "$seeds" ] || seeds=""
  echo "== $name: $seconds s"
  status=0
  "$bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
    -artifact_prefix="$work/$name-" -print_final_stats=1 "$corpus" $seeds >"$work/$name.log" 2>&1 || status=$?
  grep -E "^stat::number_of_executed_units|^#[0-9]+ +DONE" "$work/$name.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$work/$name.log"
    echo "fuzz target $name failed (exit $status)" >&2
    exit 1
  fi
done
