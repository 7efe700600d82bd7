#!/usr/bin/env bash
# The screen-reader check: the window and its exit question on an X server of
# their own (Xvfb, openbox) with the accessibility bus (at-spi2-core) in a
# D-Bus session of their own, read through AT-SPI (python3-pyatspi).
# Usage: scripts/accessibility_check.sh PROBE   (tests/app/window/accessibility_probe)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
probe="$1"
launcher=""
for l in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$l" ] && launcher="$l"
done
for tool in Xvfb openbox dbus-run-session; do
  command -v "$tool" > /dev/null || { echo "needs $tool (scripts/setup.sh installs it)"; exit 2; }
done
[ -n "$launcher" ] || { echo "needs at-spi2-core"; exit 2; }
export PROBE="$probe" LAUNCHER="$launcher" CHECK="$here/accessibility_check.py"
exec dbus-run-session -- bash -c '
  set -u
  pids=()
  cleanup() { for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done; }
  trap cleanup EXIT
  display=$((200 + RANDOM % 300))
  while [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  export DISPLAY=":$display"
  openbox > /dev/null 2>&1 &
  pids+=($!)
  "$LAUNCHER" --launch-immediately > /dev/null 2>&1 &
  pids+=($!)
  sleep 1
  env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    QT_ACCESSIBILITY=1 "$PROBE" &
  probe=$!
  pids+=($probe)
  /usr/bin/python3 "$CHECK"
  status=$?
  wait "$probe"
  probe_status=$?
  echo "probe exit status $probe_status"
  [ "$status" -eq 0 ] && [ "$probe_status" -eq 0 ]
'
