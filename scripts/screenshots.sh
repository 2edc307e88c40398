#!/usr/bin/env bash
# Regenerates docs/screenshots/: the splash window and the main window at 1366x768 and
# 1920x1080, rendered on Qt's offscreen platform from a fresh temporary data directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
mkdir -p "$root/docs/screenshots"
for size in 1366x768 1920x1080; do
  "$root/build/tools/tavolix-screenshots" "$root/docs/screenshots" "${size%x*}" "${size#*x}" >/dev/null
done
ls "$root"/docs/screenshots/*.png
