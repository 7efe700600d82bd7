#!/usr/bin/env bash
# Packages written the way other zip writers write them (every picture
# deflated, one to exactly its own length; every member stored behind a data
# descriptor), made from a deck by recorded_writers.py, each repaired by
# pelmark-cli with and without --no-complete: the exit status, every
# member's bytes against the package's own, and what LibreOffice shows of the
# repaired package against what it shows of the deck.
#   bench/libreoffice/recorded_writers.sh [build-folder] [deck.odp]
# Needs: soffice (libreoffice-impress).
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build}"
deck="${2:-/work/shared/corpus/real/odfdo_tests_samples_frame_image.odp}"
cli="$build/pelmark-cli"
[ -x "$cli" ] || { echo "build pelmark-cli first" >&2; exit 2; }
command -v soffice > /dev/null || { echo "needs soffice: apt-get install -y libreoffice-impress" >&2; exit 2; }
work="$(mktemp -d "${TMPDIR:-/tmp}/pelmark-writers-XXXXXX")"
trap 'rm -rf "$work"' EXIT
python3 "$here/bench/libreoffice/recorded_writers.py" "$deck" "$work/in" > /dev/null

shows() {  # what LibreOffice shows of a package: slides, pictures, a hash of the texts
  local out="$work/shown-$RANDOM"
  mkdir -p "$out"
  HOME="$work/home" soffice --headless --convert-to fodp --outdir "$out" "$1" > /dev/null 2>&1
  python3 "$here/bench/libreoffice/opened.py" "$out"/*.fodp
}

members_back() {  # how many of the package's members the repaired one gives back byte for byte
  python3 - "$1" "$2" << 'PY'
import hashlib, sys, zipfile
want = dict(line.split(" ", 1)[::-1] for line in open(sys.argv[1]).read().splitlines())
with zipfile.ZipFile(sys.argv[2]) as z:
    names = set(z.namelist())
    back = [n for n, h in want.items()
            if n in names and hashlib.sha1(z.read(n)).hexdigest() == h]
print(f"{len(back)} of {len(want)} members back byte for byte")
PY
}

echo "deck: $(basename "$deck"); LibreOffice shows (slides, pictures, texts): $(shows "$deck")"
for name in every-picture-deflated stored-behind-descriptors; do
  # The texts' hash takes in the pictures' bytes (LibreOffice writes them
  # into the flat file): a picture replaced by noise changes it.
  echo "$name as written shows: $(shows "$work/in/$name.odp")"
  for mode in "" --no-complete; do
    out="$work/out-$name$mode"
    mkdir -p "$out"
    status=0
    "$cli" -q --no-media $mode -o "$out" "$work/in/$name.odp" > /dev/null 2>&1 || status=$?
    repaired="$out/TORVEX_$name.odp"
    if [ ! -f "$repaired" ]; then
      printf '%-26s %-14s exit %s; not repaired\n' "$name" "${mode:-completion}" "$status"
      continue
    fi
    printf '%-26s %-14s exit %s; %s; unzip -t: %s; LibreOffice shows: %s\n' "$name" \
      "${mode:-completion}" "$status" "$(members_back "$work/in/$name.members" "$repaired")" \
      "$(unzip -tq "$repaired" > /dev/null 2>&1 && echo ok || echo FAILED)" "$(shows "$repaired")"
  done
done
