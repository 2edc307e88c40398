#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package build/tavolix_<version>_<arch>.deb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$root/build"
rm -f tavolix_*.deb
cpack -G DEB >/dev/null
ls "$root"/build/tavolix_*.deb
