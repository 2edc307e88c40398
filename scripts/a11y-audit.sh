#!/usr/bin/env bash
# Audits what a screen reader meets in Tavolix: starts build/tavolix on a virtual display
# (Xvfb) with a session bus and accessibility bus of its own, in a temporary data directory
# (with a few generated orders) and a temporary working directory, visits every page and
# opens the dialogs that change nothing, and lists every control, field and window whose
# accessible name is empty or not what it shows. The trees go to the output directory.
#
#   scripts/a11y-audit.sh [OUTPUT_DIR]      (default: build/a11y-audit)
#
# A manual tool, not part of the test run. Exit code 1 when something was found.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLIX_BUILD_DIR:-$root/build}
out=${1:-$build/a11y-audit}

for tool in Xvfb dbus-run-session xdotool /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "a11y-audit: $tool is missing; run scripts/install-deps.sh" >&2; exit 2; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
  { echo "a11y-audit: python3-pyatspi is missing; run scripts/install-deps.sh" >&2; exit 2; }
[[ -x $build/tavolix && -x $build/tools/tavolix-make-trade ]] ||
  { echo "a11y-audit: build first (scripts/build.sh)" >&2; exit 2; }

scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/data" "$scratch/work" "$scratch/bin" "$out"
rm -f "$out"/*.txt

# No viewer may open: a desktop opener that only records what it was asked to open.
for opener in xdg-open gio kde-open gnome-open; do
  printf '#!/bin/sh\necho "$*" >> "%s/opened"\n' "$scratch" > "$scratch/bin/$opener"
  chmod +x "$scratch/bin/$opener"
done

"$build/tools/tavolix-make-trade" --orders 12 --products 12 --open 4 "$scratch/data" >/dev/null

# A display of its own, whatever number is free.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $scratch/display ]] && break; sleep 0.1; done
[[ -s $scratch/display ]] || { echo "a11y-audit: Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$(cat "$scratch/display")"

status=0
env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS \
  PATH="$scratch/bin:$PATH" HOME="$scratch" XDG_RUNTIME_DIR="$scratch" \
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  TAVOLIX_DATA_DIR="$scratch/data" \
  dbus-run-session -- bash -c '
    cd "$1/work"
    "$2/tavolix" > "$1/program.log" 2>&1 &
    program=$!
    /usr/bin/python3 "$3/a11y_audit.py" --out "$4" --data-dir "$1/data"
    status=$?
    kill "$program" 2>/dev/null
    wait "$program" 2>/dev/null
    # Then the kitchen window of its own, on the same store.
    "$2/tavolix" --kitchen --mute > "$1/kitchen.log" 2>&1 &
    program=$!
    /usr/bin/python3 "$3/a11y_audit.py" --kitchen --out "$4" --data-dir "$1/data" || status=1
    kill "$program" 2>/dev/null
    wait "$program" 2>/dev/null
    exit $status' bash "$scratch" "$build" "$root/scripts" "$out" \
  2> >(grep -v -e '^dbus-daemon' -e 'SpiRegistry daemon' -e '^X connection to' >&2) || status=$?

if [[ -s $scratch/opened ]]; then
  echo "a11y-audit: the program asked to open a file: $(cat "$scratch/opened")" >&2
  status=1
fi
echo "a11y-audit: trees in $out"
exit "$status"
