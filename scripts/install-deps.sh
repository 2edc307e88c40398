#!/usr/bin/env bash
# Installs the Debian 12 packages Tavolix needs to build, run and test, when missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libhpdf-dev libcsv-dev libcrypt-dev libsqlite3-dev libharfbuzz-dev
  # the shared store of a shop with several machines, printing, compressed backups, sound
  libpq-dev libcups2-dev libzstd-dev qt6-multimedia-dev
  # run: fonts with the rupee sign (Noto Sans stands in for Segoe UI) and a monochrome symbol font for the remove mark
  fonts-noto-core fonts-dejavu-core fonts-symbola
  # headless start and tests: virtual display, independent PDF reader
  xvfb xauth poppler-utils
  # a throw-away PostgreSQL server and a private print server for the tests
  postgresql postgresql-common cups-daemon cups-client
  # the Debian package: dependencies from the linked libraries (dpkg-shlibdeps, file),
  # the validators, and a tracer to see where the unpacked program takes its assets from
  dpkg-dev file desktop-file-utils appstream lintian strace
  # the accessibility audit (scripts/a11y-audit.sh): session bus, accessibility bus,
  # its Python client and a pointer and keyboard driver
  dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0 xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
fi
