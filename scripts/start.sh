#!/usr/bin/env bash
# Installs what is missing, builds and starts Tavolix. Without a display the program
# runs on a virtual one (Xvfb), so that the first start still prepares the data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting Tavolix on a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$root/build/tavolix" "$@"
fi
exec "$root/build/tavolix" "$@"
