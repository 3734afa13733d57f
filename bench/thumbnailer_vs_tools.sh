#!/usr/bin/env bash
# Thumbnails at size 256 of a 3840 x 1920 camera photo and a 3840 x 1920
# camera clip: kuvo-thumbnailer (which stitches) against the thumbnailers a
# desktop runs otherwise on the same files, gdk-pixbuf-thumbnailer (photos)
# and ffmpegthumbnailer (photos and videos). All runs interleave, so every
# tool sees the same load; prints median wall-clock and CPU milliseconds
# per thumbnail and the ratio to the fastest other tool.
#
# Usage: bench/thumbnailer_vs_tools.sh [BUILD_DIR] [RUNS, default 21]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-21}
media=$build/bench-data
mkdir -p "$media"
photo=$media/dual_3840.jpg
clip=$media/dual_3840_2s.mp4
[ -s "$photo" ] || "$build/bin/kuvo-scene" dual-photo "$photo" --size 3840x1920 --model 4
[ -s "$clip" ] || "$build/bin/kuvo-scene" dual-video "$clip" --size 3840x1920 --seconds 2 --no-audio
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

python3 - "$runs" "$build/bin/kuvo-thumbnailer" "$photo" "$clip" <<'PY'
import os, resource, statistics, subprocess, sys, tempfile, time
runs, ours, photo, clip = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
out = os.path.join(tempfile.mkdtemp(), "thumb.png")
tools = {
    "kuvo-thumbnailer": lambda f: [ours, "-s", "256", f, out],
    "gdk-pixbuf-thumbnailer": lambda f: ["gdk-pixbuf-thumbnailer", "-s", "256", f, out],
    "ffmpegthumbnailer": lambda f: ["ffmpegthumbnailer", "-s", "256", "-i", f, "-o", out],
}
cases = [("photo 3840x1920", photo, list(tools)),
         ("clip 3840x1920", clip, ["kuvo-thumbnailer", "ffmpegthumbnailer"])]
for label, path, names in cases:
    wall = {n: [] for n in names}
    cpu = {n: [] for n in names}
    for _ in range(runs):
        for n in names:
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            t = time.perf_counter()
            done = subprocess.run(tools[n](path), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wall[n].append((time.perf_counter() - t) * 1000)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu[n].append((after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime) * 1000)
            if done.returncode != 0:
                sys.exit(f"{n} failed on {path}")
    print(f"{label}, size 256, {runs} runs each, median ms (wall / cpu):")
    best_other = min(statistics.median(wall[n]) for n in names if n != "kuvo-thumbnailer")
    for n in names:
        w, c = statistics.median(wall[n]), statistics.median(cpu[n])
        print(f"  {n:24s} {w:7.1f} / {c:6.1f}   x{w / best_other:.2f} of the fastest other tool")
PY
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
