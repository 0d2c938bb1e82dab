#!/usr/bin/env bash
# Prints the closing table of `make bench` from the rows the benchmark programs appended to $1
# (tab-separated: row, aim, kind, median, lowest, highest, repetitions, peer, load average when the
# program started), with the cores and the load average at the start of the whole run ($2, $3).
set -euo pipefail
table="$1"
cores="$2"
load="$3"
echo
echo "Aims of the hot paths: ${cores} cores, load average ${load} at the start"
echo "(time rows: ours over the peer, at most the aim; speed rows: the peer's time over ours, at least the aim)"
if [ ! -s "$table" ]; then
  echo "  no rows: no benchmark program reported one" >&2
  exit 1
fi
# A row reported by several processes (make bench's BENCH_PROCESSES) is printed once, in the order it
# first came: the median of the processes' medians, their spread over every repetition and the
# repetitions' count summed, then each process's median in the order they ran.
awk -F '\t' '
  {
    key = $1 FS $2 FS $3 FS $8
    if (!(key in count)) {
      order[++rows] = key; row[key] = $1; aim[key] = $2; kind[key] = $3; peer[key] = $8; load[key] = $9
      low[key] = $5; high[key] = $6
    }
    medians[key, ++count[key]] = $4
    if ($5 + 0 < low[key] + 0) low[key] = $5
    if ($6 + 0 > high[key] + 0) high[key] = $6
    reps[key] += $7
  }
  END {
    for (r = 1; r <= rows; ++r) {
      key = order[r]; n = count[key]
      for (i = 1; i <= n; ++i) sorted[i] = medians[key, i] + 0
      for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && sorted[j - 1] > sorted[j]; --j) { t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
      median = n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
      printf "  %-58s %-24s %-5s median %6.2f  (%.2f to %.2f over %d)  vs %-40s load %s",
             row[key], aim[key], kind[key], median, low[key], high[key], reps[key], peer[key], load[key]
      if (n > 1) {
        printf "  processes"
        for (i = 1; i <= n; ++i) printf " %.2f", medians[key, i]
      }
      printf "\n"
    }
  }' "$table"
