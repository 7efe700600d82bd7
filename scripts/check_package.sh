#!/usr/bin/env bash
# Makes the Debian package from a build, installs it as a user would, runs
# the installed pelmark-cli on the bundled damaged sample, checks the manual
# page, the completion and the desktop's association, then removes the
# package and checks that nothing of it is left. Run as root, after the
# build. Usage: scripts/check_package.sh [build-folder]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
export DEBIAN_FRONTEND=noninteractive
step() { echo "== package: $*"; }
fail() { echo "== package: FAILED: $*" >&2; exit 1; }

step "making it with cpack"
rm -f "$build"/pelmark_*.deb
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; fail "cpack"; }
debs=("$build"/pelmark_*_amd64.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single pelmark_*_amd64.deb in $build"
deb="${debs[0]}"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb --field "$deb" Package Version Architecture Depends

if command -v lintian >/dev/null; then
  step "lintian $(basename "$deb")"
  # Errors fail the check; the warnings kept are explained in the README.
  lintian --fail-on error --display-info "$deb" || fail "lintian found errors"
fi

# A package left by an earlier run would hide what this one installs.
if dpkg-query -W -f='${Status}' pelmark 2>/dev/null | grep -q "install ok installed"; then
  apt-get remove --purge -y -qq pelmark >/dev/null
fi

step "apt-get install ./$(basename "$deb")"
(cd "$(dirname "$deb")" && apt-get install -y --no-install-recommends "./$(basename "$deb")") |
  grep -v 'Reading database\|^Reading \|^Building ' || true
dpkg-query -W -f='${Status}' pelmark 2>/dev/null | grep -q "install ok installed" ||
  fail "pelmark is not installed"
dpkg -L pelmark | sort >"$build/package-files.txt"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
step "running the installed pelmark-cli on the damaged sample"
python3 "$here/samples/make_sample.py" "$work/sample" >/dev/null
mkdir "$work/out"
status=0
(cd "$work" && TMPDIR="$work" /usr/bin/pelmark-cli -q -o out sample/quarterly-review-damaged.odp) ||
  status=$?
echo "exit status $status"
[ "$status" -eq 0 ] || [ "$status" -eq 3 ] || fail "pelmark-cli exited $status"
repaired="$work/out/TORVEX_quarterly-review-damaged.odp"
unzip -tq "$repaired" || fail "the repaired package does not test whole"
[ "$(unzip -Z1 "$repaired" | head -n 1)" = mimetype ] || fail "the package does not start with mimetype"
slides="$(unzip -p "$repaired" content.xml | grep -o '<draw:page ' | wc -l)"
echo "slides in the repaired package: $slides"
[ "$slides" -eq 4 ] || fail "the sample's four slides did not come back"
cmp -s <(unzip -p "$repaired" Pictures/chart.png) <(unzip -p "$work/sample/quarterly-review.odp" Pictures/chart.png) ||
  fail "a picture differs from the intact sample's"
[ -z "$(ls -A "$work" | grep '^pelmark-cli-' || true)" ] || fail "a working folder was left in TMPDIR"
/usr/bin/pelmark --version

step "manual pages, completion, desktop association"
for page in pelmark pelmark-cli; do
  echo "man -w $page: $(man -w "$page")"
done
completion=/usr/share/bash-completion/completions/pelmark-cli
[ -f "$completion" ] || fail "no $completion"
bash -c 'source /usr/share/bash-completion/bash_completion
         _completion_loader pelmark-cli; complete -p pelmark-cli' || fail "bash does not load the completion"
if [ -f /usr/share/applications/mimeinfo.cache ]; then
  grep '^application/vnd.oasis.opendocument.presentation=' /usr/share/applications/mimeinfo.cache |
    grep -q 'pelmark.desktop' || fail "the desktop database does not offer Pelmark for .odp"
  echo "mimeinfo.cache: .odp opens with pelmark.desktop"
fi

step "apt-get remove --purge pelmark"
apt-get remove --purge -y pelmark | grep -v 'Reading database\|^Reading \|^Building ' || true
dpkg-query -W -f='${Status}' pelmark 2>/dev/null | grep -q "installed" && fail "pelmark is still installed"
left=0
while read -r path; do
  # Folders the package shares with others (/usr/bin, /usr/share/man/man1) stay.
  if [ -e "$path" ] && ! [ -d "$path" ]; then echo "left behind: $path"; left=1; fi
done <"$build/package-files.txt"
for own in /usr/share/doc/pelmark /usr/share/metainfo/com.example.pelmark.metainfo.xml; do
  if [ -e "$own" ]; then echo "left behind: $own"; left=1; fi
done
[ "$left" -eq 0 ] || fail "files were left behind"
if [ -f /usr/share/applications/mimeinfo.cache ] && grep -q pelmark.desktop /usr/share/applications/mimeinfo.cache; then
  fail "the desktop database still names pelmark.desktop"
fi
echo "removed: none of the $(grep -c . "$build/package-files.txt") paths it installed is left"
step "passed"
