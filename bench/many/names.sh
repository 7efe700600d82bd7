#!/usr/bin/env bash
# Time per member, repair and save, for flat packages whose members all share
# one name (each replaces the one before it) against packages whose members
# have names of their own, made by make_flat.py (not by this project). Both
# kinds are run by pelmark-cli with its clean-up, rounds interleaved,
# medians; wall-clock time and CPU time (user plus system) per member.
# The same-name curve runs on to counts where writing every member as a
# file of its own would take the disk most of an hour; past the largest
# distinct count it is set against the figure there.
# Target: same-name time per member at most 1.2 times the distinct figure.
#
# Usage: bench/many/names.sh [build] [rounds] [distinct counts] [same counts]
#   e.g. bench/many/names.sh build 3 "500 5000 50000" "500 5000 50000 200000 1000000"
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build}"
rounds="${2:-3}"
distinct=(${3:-500 5000 50000})
same=(${4:-500 5000 50000 200000 1000000})
cli="$build/pelmark-cli"
[ -x "$cli" ] || { echo "build pelmark-cli first: cmake --build $build" >&2; exit 2; }
work="$(mktemp -d "${TMPDIR:-/tmp}/pelmark-bench-names-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"
. "$here/bench/timing.sh"

# wall and CPU seconds of one repair and save, on one line
timed() {
  rm -rf "$work/out"; mkdir "$work/out"
  wall_and_cpu "$cli" -q --no-media -o "$work/out" "$1"
}

declare -A wall cpu
measure() {  # kind count
  local pkg="$work/$1$2.odp"
  python3 "$here/bench/many/make_flat.py" "$pkg" "$2" "$1"
  timed "$pkg" > /dev/null  # warm up
  : > "$work/r"
  for ((i = 0; i < rounds; i++)); do timed "$pkg" >> "$work/r"; done
  wall[$1$2]="$(cut -d' ' -f1 "$work/r" | median)"
  cpu[$1$2]="$(cut -d' ' -f2 "$work/r" | median)"
  rm -f "$pkg"
}
us() { awk -v s="$1" -v n="$2" 'BEGIN {printf "%.1f", s * 1e6 / n}'; }

echo "rounds: $rounds, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
all=($(printf '%s\n' "${distinct[@]}" "${same[@]}" | sort -n -u))
for n in "${all[@]}"; do
  # the two kinds of a count one after the other, so both meet the same load
  for d in "${distinct[@]}"; do [ "$d" = "$n" ] && measure distinct "$n"; done
  for s in "${same[@]}"; do [ "$s" = "$n" ] && measure same "$n"; done
  echo "  measured $n, load $(cut -d' ' -f1-3 /proc/loadavg)"
done
printf '\n%9s %14s %14s %14s %14s %9s %9s\n' members distinct_us same_us distinct_cpu_us \
  same_cpu_us wall_ratio cpu_ratio
ref=""
for n in "${all[@]}"; do
  [ -n "${wall[distinct$n]:-}" ] && ref="$n"
  dw="-"; dc="-"; sw="-"; sc="-"; rw="-"; rc="-"
  if [ -n "$ref" ]; then dw="$(us "${wall[distinct$ref]}" "$ref")"; dc="$(us "${cpu[distinct$ref]}" "$ref")"; fi
  if [ -n "${wall[same$n]:-}" ]; then
    sw="$(us "${wall[same$n]}" "$n")"; sc="$(us "${cpu[same$n]}" "$n")"
    if [ -n "$ref" ]; then
      rw="$(awk -v a="$sw" -v b="$dw" 'BEGIN {printf "%.2f", a / b}')"
      rc="$(awk -v a="$sc" -v b="$dc" 'BEGIN {printf "%.2f", a / b}')"
    fi
  fi
  [ "$ref" != "$n" ] && [ -n "$ref" ] && dw="$dw@$ref" && dc="$dc@$ref"
  printf '%9s %14s %14s %14s %14s %9s %9s\n' "$n" "$dw" "$sw" "$dc" "$sc" "$rw" "$rc"
done
echo "us = microseconds per member (median of the rounds); ratio = same / distinct, target at most 1.2"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
