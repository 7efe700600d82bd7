#!/usr/bin/env bash
# The fuzz findings bench: pelmark-cli on every input kept in
# tests/data/fuzz-findings (known-losses/ too), completion on and off: the
# CPU seconds (user + system) of each run, against the time each finding must
# stay under, FINDINGS_LIMIT CPU s (default 2; a finding is at most 256 KiB,
# the fuzzing's longest input). A run past it is stopped and marked "over",
# and the bench then exits 1. The test fuzz_regressions runs the same inputs
# for what they must hold; how long they take is held here, never in a test.
#   bench/findings/run.sh [build-folder]
# FINDINGS_CLI (a pelmark-cli to run instead of the build's).
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build}"
limit="${FINDINGS_LIMIT:-2}"
cli="${FINDINGS_CLI:-$build/pelmark-cli}"
[ -x "$cli" ] || { echo "build pelmark-cli first: cmake --build $build" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/pelmark-bench-findings-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"

over=0 slowest=0 slowestName=""
printf '%-44s %8s %8s %8s %s\n' finding KiB on-cpu-s off-cpu-s status
for file in "$here"/tests/data/fuzz-findings/* "$here"/tests/data/fuzz-findings/known-losses/*; do
  [ -f "$file" ] || continue
  case "$file" in *.md) continue ;; esac
  name="${file#"$here"/tests/data/fuzz-findings/}"
  cells=() status=""
  for mode in on off; do
    flag=(); [ "$mode" = off ] && flag=(--no-complete)
    rm -rf "$work/out" && mkdir "$work/out"
    code=0
    /usr/bin/time -f '%U %S' -o "$work/time" \
      bash -c 'ulimit -t "$1"; shift; exec "$@"' limit "$(( limit + 1 ))" \
      "$cli" -q -j 1 --no-media "${flag[@]}" -o "$work/out" "$file" > /dev/null 2>&1 || code=$?
    cpu="$(tail -n 1 "$work/time" | awk '{ printf "%.2f", $1 + $2 }')"
    if [ "$code" -eq 152 ] || [ "$code" -eq 137 ] || awk -v c="$cpu" -v l="$limit" 'BEGIN { exit !(c > l) }'; then
      cells+=("over"); over=1
    else
      cells+=("$cpu")
      if awk -v c="$cpu" -v s="$slowest" 'BEGIN { exit !(c > s) }'; then slowest="$cpu"; slowestName="$name $mode"; fi
    fi
    status="$status$code,"
  done
  printf '%-44s %8s %8s %8s %s\n' "$name" "$(( $(stat -c %s "$file") / 1024 ))" "${cells[0]}" "${cells[1]}" "${status%,}"
done
printf 'limit %s CPU s a run; slowest %s CPU s (%s)\n' "$limit" "$slowest" "$slowestName"
exit "$over"
