#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build for a bounded time each, several at once, and reports the
# executions and findings of every target.
#   run-fuzz.sh <build-dir> <seconds> [<target>...]
# With no target named, runs every target in fuzz/: each fuzz/<name>.cpp that defines the libFuzzer entry
# point, built as <build-dir>/fuzz/fuzz_<name> (a target not built is an error, not a skip).
# Each target starts from its committed seeds (fuzz/corpus/<target>/) and keeps what it finds new in
# <build-dir>/corpus/<target>/; its log is <build-dir>/findings/<target>.log and a reproducer lands in
# <build-dir>/findings/<target>/. A crash, a sanitizer report, a leak, an input slower than FUZZ_TIMEOUT
# seconds and one needing more than FUZZ_RSS_MB megabytes are findings; the slow-unit files libFuzzer
# writes on the way are not. Exit status 1 when any target found something or could not run.
#   FUZZ_JOBS      targets run at once, one process each (default: the cores)
#   FUZZ_TIMEOUT   seconds one input may take (default 10, libFuzzer's own mark of a slow input)
#   FUZZ_RSS_MB    memory one target may use, and the largest single allocation (default 2048)
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <build-dir> <seconds> [<target>...]" >&2
  exit 2
fi
build=$1
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
jobs=${FUZZ_JOBS:-$(nproc)}
unit_timeout=${FUZZ_TIMEOUT:-10}
rss_mb=${FUZZ_RSS_MB:-2048}
log_bytes=$((8 * 1024 * 1024))
for number in "$seconds" "$jobs" "$unit_timeout" "$rss_mb"; do
  if ! [[ $number =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz: '$number' is not a positive whole number (seconds, FUZZ_JOBS, FUZZ_TIMEOUT, FUZZ_RSS_MB)" >&2
    exit 2
  fi
done
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")/.." && pwd)/fuzz/lsan-suppressions.txt}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  # A declaration ends in ";" (the replay main's), a definition opens its body.
  while IFS= read -r source; do
    targets+=("$(basename "$source" .cpp)")
  done < <(grep -l -E 'LLVMFuzzerTestOneInput\([^;]*\)[[:space:]]*\{' "$source_dir"/fuzz/*.cpp | sort)
  if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no target found in $source_dir/fuzz" >&2
    exit 1
  fi
fi

# Past its time, libFuzzer stops between inputs; a target stuck before its first input (or in its
# shutdown) is stopped this much later and reported.
guard_seconds=$((seconds + 2 * unit_timeout + 300))

# run_target <target>: one campaign, its result left as one summary line in <findings>/<target>.result.
run_target() {
  local target=$1
  local binary=$build/fuzz/fuzz_$target
  local corpus=$build/corpus/$target
  local findings=$build/findings/$target
  local log=$build/findings/$target.log
  local result=$build/findings/$target.result
  rm -rf "$findings" "$log"
  mkdir -p "$corpus" "$findings"
  local asan_options=$ASAN_OPTIONS
  # The metadata cache drops the records it made on first use at each shutdown, by design.
  [ "$target" = metadata ] && asan_options+=:detect_leaks=0
  # The engine reports every bad input it reads, a hundred megabytes in two minutes: the log keeps its
  # last part, where the finding's report and the final statistics are.
  ASAN_OPTIONS=$asan_options timeout --kill-after=30 "$guard_seconds" "$binary" -max_total_time="$seconds" \
    -timeout="$unit_timeout" -rss_limit_mb="$rss_mb" -print_final_stats=1 -artifact_prefix="$findings/" \
    "$corpus" "$source_dir/fuzz/corpus/$target" 2>&1 | tail -c "$log_bytes" >"$log"
  local status=${PIPESTATUS[0]}
  # The final statistics, or else the last progress line (a target killed by the guard prints neither).
  local executions
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  [ -n "$executions" ] || executions=$(grep -o '^#[0-9]*' "$log" | tr -d '#' | tail -1)
  local found
  found=$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)
  if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    echo "$target: ${executions:-?} executions, FINDING (did not stop within ${guard_seconds}s, log $log)" >"$result"
  elif [ $status -ne 0 ] || [ "$found" -ne 0 ]; then
    local kinds
    kinds=$(find "$findings" -type f ! -name 'slow-unit-*' -printf '%f\n' | sed 's/-.*//' | sort -u | paste -sd, -)
    echo "$target: ${executions:-?} executions, FINDING (exit $status, $found reproducer(s)${kinds:+ ($kinds)} in $findings, log $log)" >"$result"
  else
    echo "$target: ${executions:-?} executions in ${seconds}s, no finding" >"$result"
  fi
}

mkdir -p "$build/findings"
failed=0
running=0
for target in "${targets[@]}"; do
  rm -f "$build/findings/$target.result"
  if [ ! -x "$build/fuzz/fuzz_$target" ]; then
    echo "fuzz: $build/fuzz/fuzz_$target is missing" >&2
    echo "$target: not built" >"$build/findings/$target.result"
    continue
  fi
  if [ $running -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  echo "fuzz: $target for ${seconds}s"
  run_target "$target" &
  running=$((running + 1))
done
wait

echo
echo "fuzz summary (${seconds}s each, up to $jobs at once):"
for target in "${targets[@]}"; do
  result=$build/findings/$target.result
  if [ -s "$result" ]; then
    line=$(cat "$result")
  else
    line="$target: no result"
  fi
  echo "  $line"
  [[ $line == *"no finding" ]] || failed=1
done
exit $failed
