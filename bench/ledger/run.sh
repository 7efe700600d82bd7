#!/usr/bin/env bash
# The told-losses bench: damaged copies of real decks (one bit in local
# headers, data and the central directory, with and without the directory;
# cuts; sectors of foreign bytes), each repaired by pelmark-cli with
# --report, with and without --no-complete. Counts the copies where a member
# did not come back byte for byte and the run did not say so (exit 3 and a
# `lost` entry naming it, or exit 1): the figure to keep at 0.
#   bench/ledger/run.sh [build-folder] [samples-per-kind] [deck.odp...]
# TOLD_LIST=1 lists every copy with an untold loss.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build}"
samples="${2:-12}"
shift $(( $# > 2 ? 2 : $# ))
cli="$build/pelmark-cli"
[ -x "$cli" ] || { echo "build pelmark-cli first: cmake --build $build --target pelmark-cli" >&2; exit 2; }
scratch="${TOLD_TMP:-$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")}"
work="$(mktemp -d "$scratch/pelmark-bench-told-XXXXXX")"
[ -n "${TOLD_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
told="$here/bench/ledger/told.py"
decks=("$@")
[ ${#decks[@]} -gt 0 ] || decks=(/work/shared/corpus/real/*.odp)

export TMPDIR="$work"
python3 "$told" make "$work" "${decks[@]}" --samples "$samples"
mkdir -p "$work/pelmark" "$work/walk"
# One run per mode, so each writes one report (a glob, not xargs, which may split it).
"$cli" -j 1 -q --no-media -o "$work/pelmark" --report "$work/pelmark.jsonl" \
  "$work/copies"/*.odp > /dev/null 2>&1 || true
"$cli" -j 1 -q --no-media --no-complete -o "$work/walk" --report "$work/walk.jsonl" \
  "$work/copies"/*.odp > /dev/null 2>&1 || true
python3 "$told" count "$work" pelmark "$work/pelmark" "$work/pelmark.jsonl"
python3 "$told" count "$work" walk "$work/walk" "$work/walk.jsonl"
python3 "$told" report "$work" pelmark walk
