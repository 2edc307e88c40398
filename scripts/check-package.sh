#!/usr/bin/env bash
# Checks a built package with Debian's and freedesktop's own validators, then unpacks it
# into a temporary root and starts the unpacked program there once, on the offscreen
# platform with a temporary data directory: it must take its assets from its unpacked
# place, seed the store and print its two start-up lines; without its assets it must not
# look into the source tree. Last, the program is built again twice, in two other
# folders: both builds and the package's program must be the same, byte for byte.
#
#   scripts/check-package.sh build/tavolix_<version>_<arch>.deb
set -euo pipefail
deb=$(realpath "$1")
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

echo "== lintian"
# Runs as root in CI, which lintian only remarks on. Informational tags are shown too.
lintian --fail-on error --display-info "$deb"

echo "== unpack"
unpacked="$work/root"
dpkg-deb -x "$deb" "$unpacked"
desktop=$(find "$unpacked/usr/share/applications" -name '*.desktop')
[[ $(wc -l <<<"$desktop") -eq 1 ]] || fail "expected one desktop entry, found: $desktop"
app_id=$(basename "$desktop" .desktop)
[[ -f $unpacked/usr/share/metainfo/$app_id.metainfo.xml ]] || fail "no metainfo for $app_id"
[[ -f $unpacked/usr/share/icons/hicolor/scalable/apps/$app_id.svg ]] || fail "no scalable icon for $app_id"
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry's icon is not $app_id"

echo "== desktop-file-validate"
report=$(desktop-file-validate "$desktop" 2>&1) || fail "$report"
[[ -z $report ]] || fail "$report"

echo "== appstreamcli validate"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate-tree --no-net "$unpacked"

echo "== unpacked start"
data="$work/data"
out="$work/out"
trace="$work/trace"
program="$unpacked/usr/bin/tavolix"
"$program" --version | grep -qx "tavolix $(dpkg-deb -f "$deb" Version)" || fail "--version does not print the package's version"
# strace records every file the program looks at, to show where it takes its assets from.
# It runs outside the source tree, so that any look at the tree is the program's own.
start_traced() {
  (cd "$work" && exec env -u TAVOLIX_ADMIN_PASSWORD -u TAVOLIX_DATA_DIR QT_QPA_PLATFORM=offscreen \
    strace -f -qq -e trace=%file -o "$1" "$program" --data-dir "$data" >"$out" 2>"$work/err") &
  tracer=$!
}
# Ends the program that runs under the tracer; the tracer ends with it.
stop_traced() {
  pid=$(cat "/proc/$tracer/task/$tracer/children" 2>/dev/null | awk '{print $1}') || true
  [[ -n $pid ]] || { cat "$work/err" >&2; fail "the unpacked program did not keep running"; }
  kill "$pid"
  wait "$tracer" || true
  pid=
}
start_traced "$trace"
icon="$unpacked/usr/share/tavolix/assets/icon.png"
seeded=$'Initializing/Verifying database...\nDatabase seeded successfully.'
for _ in $(seq 600); do
  if [[ $(cat "$out") == "$seeded" ]] && grep -q "\"$icon\", O_RDONLY.*= [0-9]" "$trace" 2>/dev/null; then
    break
  fi
  kill -0 "$tracer" 2>/dev/null || break
  sleep 0.1
done
stop_traced

[[ $(cat "$out") == "$seeded" ]] || { cat "$work/err" >&2; fail "unexpected console output: $(cat "$out")"; }
[[ -f $data/database/pos.db && -d $data/media ]] || fail "no data store in $data"
grep -q "\"$icon\", O_RDONLY.*= [0-9]" "$trace" || fail "the program did not read its icon from $icon"
! grep -q "\"$src/assets" "$trace" || fail "the program looked at the source tree's assets"
echo "The unpacked program took its assets from $unpacked/usr/share/tavolix, seeded $data and printed its two lines."

echo "== no build paths"
# The program holds no path of the build, and without its packaged assets it goes on
# without an icon instead of looking for the build machine's.
! grep -aqF "$src" "$program" || fail "the program holds the source path $src"
rm -rf "$unpacked/usr/share/tavolix/assets"
start_traced "$work/trace-no-assets"
for _ in $(seq 600); do
  grep -q 'share/tavolix/assets/icon.png"' "$work/trace-no-assets" 2>/dev/null && break
  kill -0 "$tracer" 2>/dev/null || break
  sleep 0.1
done
sleep 1
stop_traced
grep -q "share/tavolix/assets" "$work/trace-no-assets" || fail "the program did not look for its assets"
! grep -qF "\"$src" "$work/trace-no-assets" || fail "without its assets the program looked into the source tree $src"
echo "Without its assets the program looked nowhere near $src."

echo "== reproducible"
# Two builds of these sources in two other folders, laid out differently, give the
# package's program byte for byte (after the same strip that the package applies).
rebuild() {
  local tree=$1 build=$2
  mkdir -p "$tree"
  (cd "$src" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) | tar -x -C "$tree"
  env -u CMAKE_CXX_COMPILER_LAUNCHER -u CMAKE_C_COMPILER_LAUNCHER \
    cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target tavolix -j "$(nproc)" >/dev/null
  strip -o "$build/tavolix.stripped" "$build/tavolix"
}
rebuild "$work/first/tavolix" "$work/first/tavolix/build" &
first=$!
rebuild "$work/second/a/longer/path/src" "$work/second/out" &
second=$!
wait "$first" || fail "the first rebuild failed"
wait "$second" || fail "the second rebuild failed"
cmp "$work/first/tavolix/build/tavolix" "$work/second/out/tavolix" \
  || fail "two builds in different folders give different programs"
# (ccache with a base_dir writes relative source paths into the debug information, which
# the path maps cannot reach: the package is built without it, as in CI.)
cmp "$work/first/tavolix/build/tavolix.stripped" "$program" \
  || fail "the package's program differs from a rebuild (was it built through ccache with a base_dir?)"
echo "Two builds in different folders and the package hold the same program ($(sha256sum <"$program" | cut -c1-16)...)."
