#!/usr/bin/env bash
# Renders the program icon from its drawing (tools/render_icon.cpp) into assets/:
# icon.svg, icon.png (256 px) and icon.ico (16 to 256 px), the last with ImageMagick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v convert >/dev/null || { echo "render-icon.sh needs ImageMagick (apt-get install imagemagick)" >&2; exit 1; }
"$root/scripts/build.sh" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=(256 128 64 48 32 24 16)
QT_QPA_PLATFORM=offscreen "$root/build/tools/tavolix-icon" "$work" "${sizes[@]}"
cp "$work/icon.svg" "$root/assets/icon.svg"
cp "$work/icon-256.png" "$root/assets/icon.png"
ico_inputs=()
for s in "${sizes[@]}"; do ico_inputs+=("$work/icon-$s.png"); done
convert "${ico_inputs[@]}" "$root/assets/icon.ico"
echo "Wrote assets/icon.svg, assets/icon.png, assets/icon.ico"
