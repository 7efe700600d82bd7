#!/usr/bin/env bash
# Packages made by LibreOffice, given the faults other producers leave,
# repaired by pelmark-cli and opened by LibreOffice. For each: the exit
# status, whether LibreOffice opens the repaired package, and whether it
# shows everything the package it was made from had (slides, texts,
# pictures). Usage: bench/libreoffice/run.sh [build-folder] [deck.odp]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
deck="${2:-$root/tests/data/decks/libreoffice_deck8.odp}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"  # a LibreOffice profile of its own
mkdir -p "$work/faulty/expected" "$work/out" "$work/flat" "$HOME"

flat() {  # flat FILE NAME: LibreOffice's own reading of FILE, or nothing
  timeout 120 soffice --headless --convert-to fodp --outdir "$work/flat/$2" "$1" >/dev/null 2>&1
  ls "$work/flat/$2"/*.fodp 2>/dev/null | head -1
}
want="$(python3 "$here/opened.py" "$(flat "$deck" original)")"
echo "the deck as LibreOffice shows it (slides, pictures, text hash): $want"
python3 "$here/faults.py" "$deck" "$work/faulty"
printf '%-24s %-6s %-7s %-10s %s\n' fault status opens everything summary
for f in "$work"/faulty/*.odp; do
  name="$(basename "$f" .odp)"
  "$build/pelmark-cli" -q --no-media -o "$work/out" "$f" >"$work/log" 2>/dev/null
  status=$?
  summary="$(tail -1 "$work/log" | sed 's/^[^:]*: //')"
  fodp="$(flat "$work/out/TORVEX_$name.odp" "$name")"
  expect="$want"  # a fault that added text: the text as the producer meant it
  [ -f "$work/faulty/expected/$name.odp" ] &&
    expect="$(python3 "$here/opened.py" "$(flat "$work/faulty/expected/$name.odp" "expected-$name")")"
  opens=no; same=no
  if [ -n "$fodp" ]; then
    opens=yes
    got="$(python3 "$here/opened.py" "$fodp")"
    [ "$got" = "$expect" ] && same=yes || same="no ($got)"
  fi
  printf '%-24s %-6s %-7s %-10s %s\n' "$name" "$status" "$opens" "$same" "$summary"
done
