#!/usr/bin/env bash
# Runs each fuzz target of a fuzz build for a bounded time and reports executions and findings.
#   run-fuzz.sh <build-dir> <seconds> <target>...
# Each target starts from its committed seeds (fuzz/corpus/<target>/) and keeps what it finds new in
# <build-dir>/corpus/<target>/. Exit status 1 when any target found something.
set -uo pipefail

build=$1
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=1}

failed=0
summary=()
for target in "$@"; do
  binary=$build/fuzz/fuzz_$target
  if [ ! -x "$binary" ]; then
    echo "fuzz: $binary is missing" >&2
    failed=1
    summary+=("$target: not built")
    continue
  fi
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  log=$build/findings/$target.log
  asan_options=$ASAN_OPTIONS
  # The metadata cache drops the records it made on first use at each shutdown, by design.
  [ "$target" = metadata ] && asan_options+=:detect_leaks=0
  echo "fuzz: $target for ${seconds}s"
  ASAN_OPTIONS=$asan_options "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "$source_dir/fuzz/corpus/$target" >"$log" 2>&1
  status=$?
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  found=$(find "$findings" -type f | wc -l)
  if [ $status -ne 0 ] || [ "$found" -ne 0 ]; then
    failed=1
    summary+=("$target: ${executions:-?} executions, FINDING (exit $status, $found reproducer(s) in $findings, log $log)")
  else
    summary+=("$target: ${executions:-?} executions in ${seconds}s, no finding")
  fi
done

echo
echo "fuzz summary:"
for line in "${summary[@]}"; do echo "  $line"; done
exit $failed
