#!/usr/bin/env bash
# Configures and builds into build/ at the repository root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# The program must not depend on the folder it is built in (scripts/check-package.sh
# compares builds from different folders). ccache's base_dir would turn the source paths
# into relative ones, out of reach of the build's path maps; here it is off.
export CCACHE_BASEDIR=
if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j "$(nproc)"
