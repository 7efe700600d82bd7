#!/usr/bin/env bash
# What hearing the central directory costs the repair of an intact package:
# salvage_overhead_bench built before the witnesses (BASE) and with them
# (NEW), runs interleaved, on the real decks. Each run gives the median of
# its rounds of scan, extraction and checks with the completion switch on
# ("records"); the line gives the lowest over the runs of each build (the
# run the other work on a shared machine disturbed least), in
# milliseconds of the worker thread's processor time, and NEW/BASE.
#   bench/faults/overhead.sh BASE-build NEW-build [runs] [rounds]
set -euo pipefail
base="$1/salvage_overhead_bench"
new="$2/salvage_overhead_bench"
runs="${3:-7}"
rounds="${4:-15}"
for b in "$base" "$new"; do
  [ -x "$b" ] || { echo "build salvage_overhead_bench in $(dirname "$b") first" >&2; exit 2; }
done
cpu() { "$1" "$2" "$rounds" | awk '$1 == "records" && NF == 9 { print $8 }'; }

lowest() { sort -g | head -1; }
printf '%-62s %9s %9s %8s\n' package base_ms new_ms new/base
for pkg in /work/shared/corpus/real/*.odp; do
  : > /tmp/overhead-base.$$; : > /tmp/overhead-new.$$
  for ((i = 0; i < runs; i++)); do
    cpu "$base" "$pkg" >> /tmp/overhead-base.$$
    cpu "$new" "$pkg" >> /tmp/overhead-new.$$
  done
  b="$(median < /tmp/overhead-base.$$)"; n="$(median < /tmp/overhead-new.$$)"
  printf '%-62s %9.3f %9.3f %8.3f\n' "$(basename "$pkg")" "$b" "$n" "$(awk -v x="$n" -v y="$b" 'BEGIN { print x / y }')"
done
rm -f /tmp/overhead-base.$$ /tmp/overhead-new.$$
