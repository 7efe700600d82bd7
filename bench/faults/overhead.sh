#!/usr/bin/env bash
# What hearing the central directory costs the repair of an intact package:
# pelmark-cli built before the witnesses (BASE) and with them (NEW) repairs
# and saves each real deck under callgrind, and the instructions spent in the
# repair of the row (scan, extraction and the checks after them, completion
# switch on) are compared. Instruction counts do not depend on what else the
# machine is doing, as times on a shared machine do.
#   bench/faults/overhead.sh BASE-build NEW-build
set -euo pipefail
command -v valgrind > /dev/null || { echo "needs valgrind: apt-get install -y valgrind" >&2; exit 2; }
work="$(mktemp -d "${TMPDIR:-/tmp}/pelmark-bench-overhead-XXXXXX")"
trap 'rm -rf "$work"' EXIT
repair() {  # instructions in RepairRow for build $1, package $2
  rm -rf "$work/out"; mkdir "$work/out"
  valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$1/pelmark-cli" -j 1 -q --no-media \
    -o "$work/out" "$2" > /dev/null 2>&1 || true
  callgrind_annotate --inclusive=yes "$work/cg" > "$work/annotated" 2> /dev/null || true
  grep 'RepairRow(int' "$work/annotated" | head -1 | awk '{ gsub(",", "", $1); print $1 }'
}
printf '%-62s %12s %12s %8s\n' package base_instr new_instr new/base
for pkg in /work/shared/corpus/real/*.odp; do
  b="$(repair "$1" "$pkg")"; n="$(repair "$2" "$pkg")"
  printf '%-62s %12d %12d %8.4f\n' "$(basename "$pkg")" "$b" "$n" "$(awk -v x="$n" -v y="$b" 'BEGIN { print x / y }')"
done
