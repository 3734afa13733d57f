#!/usr/bin/env bash
# Checks the built package as a user's machine would hold it: unpacks it
# into a temporary root and runs the unpacked programs there on the bundled
# samples (each must find its own library and helper beside itself, not in
# the build), validates the desktop entry and the AppStream record, runs
# lintian, and compares the manual pages with the programs' --help.
# Usage: check_package.sh [BUILD_DIR, default build]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${1:-build}"
deb=$(ls -t "$build"/kuvo-player_*.deb | head -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
bin="$usr/bin"
samples="$build/samples"
out="$work/out"
mkdir -p "$out"
unset LD_LIBRARY_PATH
say() { echo "check_package: $*"; }

"$bin/kuvo" --version
"$bin/kuvo-cli" --version
"$bin/kuvo-cli" probe "$samples/sample_dual.mp4"
"$bin/kuvo-cli" stitch-photo "$samples/sample_dual.jpg" "$out/pano.jpg"
"$bin/kuvo-cli" convert "$samples/sample_dual.mp4" --output-dir "$out" --end 1 </dev/null
[ -s "$out/sample_dual_kuvo_0.mp4" ] || { say "convert wrote nothing"; exit 1; }
xvfb-run -a -s "-screen 0 1280x720x24" "$bin/kuvo-cli" view "$samples/sample_dual.jpg" --mode sphere \
  --size 320x180 -o "$out/view.jpg" >/dev/null
[ -s "$out/view.jpg" ] || { say "view wrote nothing"; exit 1; }
for sample in sample_dual.jpg sample_dual.mp4; do
  "$bin/kuvo-thumbnailer" -s 256 "$samples/$sample" "$out/$sample.png"
  size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 "$out/$sample.png")
  [ "$size" = "256,128" ] || { say "thumbnail of $sample is $size, not 256,128"; exit 1; }
done
say "the unpacked programs ran on the samples"

desktop-file-validate "$usr/share/applications/kuvo-player.desktop"
appstreamcli validate --no-net "$usr"/share/metainfo/*.metainfo.xml
bash "$root/tests/packaging/man_matches_help.sh" "$usr/share/man/man1" "$bin"
# Errors fail the check; the remaining warnings are listed.
lintian --fail-on error --tag-display-limit 0 "$deb"
say "$(basename "$deb") is sound"
