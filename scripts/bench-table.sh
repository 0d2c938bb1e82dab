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
awk -F '\t' '{
  printf "  %-58s %-24s %-5s median %6.2f  (%.2f to %.2f over %d)  vs %-40s load %s\n",
         $1, $2, $3, $4, $5, $6, $7, $8, $9 }' "$table"
