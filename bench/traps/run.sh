#!/usr/bin/env bash
# The trap bench: pelmark-cli on each trap of make_trap.py at several sizes,
# completion on and off, the CPU seconds (user + system) of each run, peak
# memory, and the slope of CPU time against size (log-log, first size to
# last; 1 is linear). A run past the limit of CPU seconds is stopped and
# shown as ">N" (CPU time, not wall-clock: the machine may be shared).
# First the reference: the plain repair of a whole deck of the last size
# (make_trap.py's "deck"); x-deck is each trap's last size against it. Then
# the floor (traps_file_floor, when built): 150,000 one-byte files created,
# read back and removed, about as many as the traps of small members hold.
#   bench/traps/run.sh [build-folder] [kinds...]
# TRAPS_SIZES (default "1M 4M 16M"), TRAPS_LIMIT (CPU seconds, default 120),
# TRAPS_CLI (a pelmark-cli to run instead of the build's).
# A trap whose smaller size ran past the limit is not tried at larger ones.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build}"
shift $(( $# > 0 ? 1 : 0 ))
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] ||
  kinds=(chain dispute swallow headers descriptors inner case overlap million nested)
read -r -a sizes <<< "${TRAPS_SIZES:-1M 4M 16M}"
limit="${TRAPS_LIMIT:-120}"
cli="${TRAPS_CLI:-$build/pelmark-cli}"
[ -x "$cli" ] || { echo "build pelmark-cli first: cmake --build $build" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/pelmark-bench-traps-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"

# The CPU seconds (user + system) of one run of pelmark-cli on $1 with the
# flags after it, into $cpu, its exit status into $code, peak KiB into $kib.
run_one() {
  local file="$1"
  shift
  rm -rf "$work/out" && mkdir "$work/out"
  code=0
  /usr/bin/time -f '%U %S %M' -o "$work/time" \
    bash -c 'ulimit -t "$1"; shift; exec "$@"' limit "$limit" \
    "$cli" -q -j 1 --no-media "$@" -o "$work/out" "$file" > /dev/null 2>&1 || code=$?
  read -r user sys kib < <(tail -n 1 "$work/time")
  cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.2f", u + s}')"
}

python3 "$here/bench/traps/make_trap.py" "$work/deck.odp" deck "${sizes[-1]}"
run_one "$work/deck.odp"
reference="$cpu"
printf 'reference: the plain repair of a whole %s deck: %s CPU s (exit %s)\n' "${sizes[-1]}" "$cpu" "$code"
rm -f "$work/deck.odp"
# What the traps of many small members stand on: that many files created,
# read back and removed, and nothing else.
floor="$build/traps_file_floor"
if [ -x "$floor" ]; then
  mkdir -p "$work/floor"
  fcpu="$("$floor" "$work/floor" 150000)"
  printf 'floor: 150000 one-byte files created, read and removed: %s CPU s (%s x-deck)\n' "$fcpu" \
    "$(awk -v a="$fcpu" -v r="$reference" 'BEGIN { printf "%.1f", a / (r < 0.01 ? 0.01 : r) }')"
fi

printf '%-12s %-4s' trap mode
for s in "${sizes[@]}"; do printf ' %10s' "$s-cpu-s"; done
printf ' %8s %7s %8s %9s %s\n' slope x-deck rss-MiB out-MiB status
for kind in "${kinds[@]}"; do
  for s in "${sizes[@]}"; do python3 "$here/bench/traps/make_trap.py" "$work/$kind-$s.odp" "$kind" "$s"; done
  for mode in on off; do
    flag=(); [ "$mode" = off ] && flag=(--no-complete)
    cells=() bytes=() cpus=() rss=0 out=0 status="" over=""
    for s in "${sizes[@]}"; do
      if [ -n "$over" ]; then cells+=("-"); continue; fi
      run_one "$work/$kind-$s.odp" "${flag[@]}"
      # SIGXCPU (152) or SIGKILL (137): the CPU limit was reached.
      if [ "$code" -eq 152 ] || [ "$code" -eq 137 ]; then
        cells+=(">$limit"); over=1
      else
        cells+=("$cpu"); cpus+=("$cpu"); bytes+=("$(stat -c %s "$work/$kind-$s.odp")")
        out="$(du -sm "$work/out" | cut -f1)"
      fi
      rss="$(( kib / 1024 > rss ? kib / 1024 : rss ))"
      status="$status$code,"
    done
    slope="-" times="-"
    if [ -z "$over" ]; then
      times="$(awk -v a="${cpus[-1]}" -v r="$reference" 'BEGIN { printf "%.1f", a / (r < 0.01 ? 0.01 : r) }')"
    fi
    if [ ${#cpus[@]} -ge 2 ]; then
      slope="$(awk -v a="${cpus[0]}" -v b="${cpus[-1]}" -v x="${bytes[0]}" -v y="${bytes[-1]}" \
        'BEGIN { a = (a < 0.01 ? 0.01 : a); b = (b < 0.01 ? 0.01 : b);
                 printf "%.2f", log(b / a) / log(y / x) }')"
    fi
    printf '%-12s %-4s' "$kind" "$mode"
    for c in "${cells[@]}"; do printf ' %10s' "$c"; done
    printf ' %8s %7s %8s %9s %s\n' "$slope" "$times" "$rss" "$out" "${status%,}"
  done
  rm -f "$work/$kind"-*.odp
done
