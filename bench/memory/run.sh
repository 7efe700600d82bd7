#!/usr/bin/env bash
# Peak memory of a repair against the number of local headers: pelmark-cli on
# a package of N local headers that hold nothing (after one stored mimetype), with the
# completion switch on and off, peak resident memory from /usr/bin/time.
# The figure must not grow with N.
#
# Usage: bench/memory/run.sh [build-folder] [counts...]   (default 1000000 10000000)
# HEADERS_KIND=empty|folder|deflate picks the headers (make_headers.py);
# HEADERS_DIRECTORY=1 adds a central directory that names them all.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build}"
shift $(( $# > 0 ? 1 : 0 ))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000000 10000000)
cli="$build/pelmark-cli"
[ -x "$cli" ] || { echo "build pelmark-cli first: cmake --build $build" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/pelmark-bench-memory-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"
mkdir "$work/out"

printf '%-10s %-12s %12s %10s\n' headers completion max-rss-MiB seconds
for n in "${counts[@]}"; do
  python3 "$here/bench/memory/make_headers.py" "$work/headers.odp" "$n" "${HEADERS_KIND:-empty}" \
    "$([ -n "${HEADERS_DIRECTORY:-}" ] && echo directory || echo none)"
  for mode in on off; do
    flag=(); [ "$mode" = off ] && flag=(--no-complete)
    rm -rf "$work/out" && mkdir "$work/out"
    # The exit status says what was lost (every slide here); only the figures count.
    /usr/bin/time -f '%M %e' -o "$work/time" \
      "$cli" -q -j 1 --no-media "${flag[@]}" -o "$work/out" "$work/headers.odp" > /dev/null 2>&1 ||
      true
    # With a non-zero exit, time puts a line of its own first.
    read -r kib seconds < <(tail -n 1 "$work/time")
    awk -v n="$n" -v m="$mode" -v k="$kib" -v s="$seconds" \
      'BEGIN { printf "%-10s %-12s %12.1f %10s\n", n, m, k / 1024, s }'
  done
  rm -f "$work/headers.odp"
done
