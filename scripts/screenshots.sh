#!/usr/bin/env bash
# Screenshots of the window and the message box on a real X server (Xvfb)
# with a window manager (openbox), frames and title bars included: the boxes,
# and a drop, Stop, row removal, a repair and exit on a 60,000-member package,
# in a light and a dark desktop theme and at scale 2; the start-up "not
# found" message and the About box at a 12-point font (docs/screenshots).
#
# Usage: scripts/screenshots.sh [build-folder] [output-folder]
# Needs: apt-get install -y xvfb openbox
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
out="${2:-$here/docs/screenshots/xvfb}"
for tool in box_snapshot desktop_snapshot startup_snapshot; do
  [ -x "$build/tests/app/window/$tool" ] || {
    echo "build $tool first: cmake --build $build --target $tool" >&2; exit 2; }
done
command -v Xvfb > /dev/null && command -v openbox > /dev/null || {
  echo "needs Xvfb and openbox: apt-get install -y xvfb openbox" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/pelmark-shots-XXXXXX")"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$out"

# A stored package: a one-slide content.xml and 60,000 one-byte members.
python3 - "$work/deck60k.odp" << 'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_STORED) as z:
    z.writestr("mimetype", "application/vnd.oasis.opendocument.presentation")
    z.writestr("content.xml",
        '<?xml version="1.0" encoding="UTF-8"?><office:document-content '
        'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" office:version="1.2">'
        '<office:body><office:presentation><draw:page draw:name="1"/></office:presentation>'
        '</office:body></office:document-content>')
    for i in range(60000):
        z.writestr("Data/m%05d.bin" % i, b"x")
PY

display=97
# Runs "$@" on a fresh X server of the given size with a window manager.
on_desktop() {
  local size="$1"; shift
  display=$((display + 1))
  Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp > "$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  DISPLAY=":$display" openbox > "$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 1
  env -u WAYLAND_DISPLAY DISPLAY=":$display" QT_QPA_PLATFORM=xcb PELMARK_SNAPSHOT_SCREEN=1 \
    TMPDIR="$work" "$@"
}

on_desktop 1280x800 "$build/tests/app/window/box_snapshot" "$out/box"
on_desktop 2560x1600 env QT_SCALE_FACTOR=2 "$build/tests/app/window/box_snapshot" "$out/box-scale2"
on_desktop 1280x800 "$build/tests/app/window/desktop_snapshot" "$out" "$work/deck60k.odp"
on_desktop 1280x800 env PELMARK_SNAPSHOT_DARK=1 PELMARK_SNAPSHOT_PREFIX=dark- \
  "$build/tests/app/window/desktop_snapshot" "$out" "$work/deck60k.odp"
on_desktop 2560x1600 env QT_SCALE_FACTOR=2 PELMARK_SNAPSHOT_PREFIX=scale2- \
  "$build/tests/app/window/desktop_snapshot" "$out" "$work/deck60k.odp"
# The start-up "not found" message and the About box at a 12-point font.
on_desktop 1280x800 "$build/tests/app/window/startup_snapshot" "$here/docs/screenshots"
echo "pictures in $out"
