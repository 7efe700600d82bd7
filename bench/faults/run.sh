#!/usr/bin/env bash
# The single-fault bench: every byte of every local header, data descriptor
# and central directory of real decks, and a sample of their data bytes, each
# with one bit flipped in a copy of its own; then the members that come back
# byte for byte under their own name from pelmark-cli, from pelmark-cli
# --no-complete (the walk alone), from Python's zipfile and from 7z, on the
# same copies.
#   bench/faults/run.sh [build-folder] [data-samples-per-deck] [deck.odp...]
# Decks default to /work/shared/corpus/real/*.odp, and, when soffice is
# installed, two decks LibreOffice saves from bench/libreoffice/make_deck.py.
# FAULTS_LIST=1 lists every copy pelmark-cli lost a member of.
# FAULTS_NO_DIRECTORY=1 cuts every copy where its central directory began
# (the local headers and descriptors are then the only witnesses).
# FAULTS_ONLY_PELMARK=1 runs pelmark-cli alone (completion on), no peers.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build}"
samples="${2:-24}"
shift $(( $# > 2 ? 2 : $# ))
cli="$build/pelmark-cli"
[ -x "$cli" ] || { echo "build pelmark-cli first: cmake --build $build --target pelmark-cli" >&2; exit 2; }
command -v 7z > /dev/null || { echo "7z is needed as a peer: apt-get install -y p7zip-full" >&2; exit 2; }
# Thousands of small files: in memory when there is room (/dev/shm).
scratch="${FAULTS_TMP:-$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")}"
work="$(mktemp -d "$scratch/pelmark-bench-faults-XXXXXX")"
[ -n "${FAULTS_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
faults="$here/bench/faults/faults.py"

decks=("$@")
if [ ${#decks[@]} -eq 0 ]; then
  decks=(/work/shared/corpus/real/*.odp)
  if command -v soffice > /dev/null; then
    mkdir -p "$work/lo"
    for slides in 6 14; do
      python3 "$here/bench/libreoffice/make_deck.py" "$work/lo/lo_deck_$slides.fodp" "$slides" "$slides"
      timeout 180 soffice --headless --convert-to odp --outdir "$work/lo" "$work/lo/lo_deck_$slides.fodp" > /dev/null 2>&1 || true
      [ -f "$work/lo/lo_deck_$slides.odp" ] && decks+=("$work/lo/lo_deck_$slides.odp")
    done
  fi
fi

export TMPDIR="$work"
no_directory=()
[ -n "${FAULTS_NO_DIRECTORY:-}" ] && no_directory=(--no-directory)
python3 "$faults" make "$work" "${decks[@]}" --data "$samples" "${no_directory[@]}"
mkdir -p "$work/pelmark" "$work/walk" "$work/7z"
ls "$work/copies"/*.odp | xargs -d '\n' "$cli" -j 1 -q --no-media -o "$work/pelmark" > /dev/null 2>&1 || true
if [ -n "${FAULTS_ONLY_PELMARK:-}" ]; then
  python3 "$faults" count "$work" pelmark "$work/pelmark" TORVEX_
  python3 "$faults" report "$work" pelmark
  exit 0
fi
ls "$work/copies"/*.odp | xargs -d '\n' "$cli" -j 1 -q --no-media --no-complete -o "$work/walk" > /dev/null 2>&1 || true
# One 7z for all copies, each into a folder named after it.
7z x -y -bso0 -bse0 -bsp0 -o"$work/7z/*" "$work/copies/*.odp" > /dev/null 2>&1 || true
python3 "$faults" count "$work" pelmark "$work/pelmark" TORVEX_
python3 "$faults" count "$work" walk "$work/walk" TORVEX_
python3 "$faults" count "$work" 7z "$work/7z"
python3 "$faults" zipfile "$work"
python3 "$faults" report "$work" pelmark walk zipfile 7z
