#!/usr/bin/env bash
# Bytes no member claims: 200 MB of random bytes followed by a 12-slide deck
# laid out as LibreOffice writes one (made by `salvage_bench deck` from bytes,
# not by this project's writer).
#
# 1. The deck intact: nothing is missing, so nothing is searched. pelmark-cli
#    with the completion switch on against --no-complete, and against
#    `zip -FF`, rounds interleaved, medians. Targets: on/off at most 1.1,
#    zip -FF at least 10 times slower.
# 2. The deck's content.xml local header zeroed: the search must run and
#    finds content.xml by its stream. `salvage_bench search` times the search
#    over the unclaimed bytes against a memchr pass over the same bytes
#    (the floor), rounds interleaved, medians; then the whole pelmark-cli run
#    on and off. Target: at least 500 MB/s through the unclaimed bytes.
#
# Usage: bench/salvage/unclaimed.sh [build-folder] [rounds] [megabytes]
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build}"
rounds="${2:-5}"
megabytes="${3:-200}"
cli="$build/pelmark-cli"
bench="$build/salvage_bench"
for tool in "$cli" "$bench"; do
  [ -x "$tool" ] || { echo "build $(basename "$tool") first: cmake --build $build" >&2; exit 2; }
done
command -v zip > /dev/null || { echo "zip is needed" >&2; exit 2; }
work="$(mktemp -d "${TMPDIR:-/tmp}/pelmark-bench-unclaimed-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"
. "$here/bench/timing.sh"

"$bench" deck "$work/deck.odp" 12
"$bench" deck "$work/zeroed.odp" 12 zero-header
head -c "$((megabytes * 1000000))" /dev/urandom > "$work/random.bin"
cat "$work/random.bin" "$work/deck.odp" > "$work/intact.odp"
cat "$work/random.bin" "$work/zeroed.odp" > "$work/lost.odp"
rm "$work/random.bin"
cat "$work/intact.odp" "$work/lost.odp" > /dev/null  # into the page cache

run() { rm -rf "$work/out"; mkdir "$work/out"; "$cli" --no-media -o "$work/out" "$@"; }
timed() { rm -rf "$work/out"; mkdir "$work/out"; wall_and_cpu "$cli" --no-media -o "$work/out" "$@"; }
# the medians of the wall and CPU columns of a file of rounds
wall_of() { cut -d' ' -f1 "$1" | median; }
cpu_of() { cut -d' ' -f2 "$1" | median; }
ms() { awk -v x="$1" 'BEGIN {printf "%.1f", x * 1000}'; }
ratio() { awk -v x="$1" -v y="$2" 'BEGIN {printf "%.2f", x / y}'; }

echo "rounds: $rounds, ${megabytes} MB of random bytes before each deck"
echo
echo "1. intact deck, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
run "$work/intact.odp" > "$work/log" 2>&1 || true
grep -o 'slides kept: [0-9]*' "$work/log" || echo "(no slide count in the log)"
: > "$work/on"; : > "$work/off"; : > "$work/zip"
for ((i = 0; i < rounds; i++)); do
  timed "$work/intact.odp" >> "$work/on"
  timed --no-complete "$work/intact.odp" >> "$work/off"
  wall_and_cpu sh -c 'rm -f "$2"; exec zip -FF "$1" --out "$2" < /dev/null' zip_ff \
    "$work/intact.odp" "$work/fixed.zip" >> "$work/zip"
done
on="$(wall_of "$work/on")"; off="$(wall_of "$work/off")"; zf="$(wall_of "$work/zip")"
onc="$(cpu_of "$work/on")"; offc="$(cpu_of "$work/off")"; zfc="$(cpu_of "$work/zip")"
echo "   wall: on $(ms "$on") ms, off $(ms "$off") ms, zip -FF $(ms "$zf") ms"
echo "   cpu:  on $(ms "$onc") ms, off $(ms "$offc") ms, zip -FF $(ms "$zfc") ms"
echo "   on/off $(ratio "$on" "$off") wall, $(ratio "$onc" "$offc") cpu (target at most 1.1)"
echo "   zip -FF/on $(ratio "$zf" "$on") wall, $(ratio "$zfc" "$onc") cpu (target at least 10)"
echo "   load after: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "2. content.xml's header zeroed, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$bench" search "$work/lost.odp" "$rounds" | sed 's/^/   /'
run "$work/lost.odp" > "$work/log" 2>&1 || true
grep -o 'slides kept: [0-9]*\|slides lost' "$work/log" | sed 's/^/   pelmark-cli: /' || true
: > "$work/on"; : > "$work/off"
for ((i = 0; i < rounds; i++)); do
  timed "$work/lost.odp" >> "$work/on"
  timed --no-complete "$work/lost.odp" >> "$work/off"
done
on="$(wall_of "$work/on")"; off="$(wall_of "$work/off")"
onc="$(cpu_of "$work/on")"; offc="$(cpu_of "$work/off")"
echo "   whole run: on $(ms "$on") ms, off $(ms "$off") ms wall; on $(ms "$onc") ms, off $(ms "$offc") ms cpu"
echo "   load after: $(cut -d' ' -f1-3 /proc/loadavg)"
