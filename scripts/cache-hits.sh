#!/usr/bin/env bash
# The compiler cache's hits over a stretch of work, from ccache's own counters (shared by every build on
# the machine, so a stretch is measured as the difference of two snapshots).
#   cache-hits.sh snapshot FILE   writes the counters now to FILE
#   cache-hits.sh since FILE      prints "<hits>/<compilations>" since the snapshot, or "-" without ccache
set -euo pipefail
counters() {
  ccache --print-stats 2>/dev/null |
    awk -F'\t' '$1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { h += $2 }
                $1 == "cache_miss" { m += $2 } END { print h + 0, m + 0 }'
}
case "${1:-}" in
  snapshot)
    if command -v ccache >/dev/null; then counters > "$2"; else : > "$2"; fi ;;
  since)
    if ! command -v ccache >/dev/null || [ ! -s "$2" ]; then echo "-"; exit 0; fi
    read -r h0 m0 < "$2"
    read -r h1 m1 < <(counters)
    echo "$(( h1 - h0 ))/$(( h1 - h0 + m1 - m0 ))" ;;
  *)
    echo "usage: cache-hits.sh snapshot|since FILE" >&2; exit 2 ;;
esac
