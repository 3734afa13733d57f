#!/usr/bin/env bash
# How a batch of videos is best run here: kuvo-cli convert taking them one
# at a time (each job spreads over all cores), against two batches of half
# the videos each running at once (two jobs in flight), in the same run.
# Four 1920 x 960, 30 fps, 3 s camera clips, Medium quality; wall and core
# (user + system CPU) seconds for each way.
# Usage: bench/convert_batch.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/bin
data=$build/bench-data/batch
mkdir -p "$data"
clips=()
for n in 1 2 3 4; do
  clip=$data/clip$n.mp4
  [ -f "$clip" ] || "$bin/kuvo-fixture" video "$clip" --size 1920x960 --frames 90 --fps 30 >/dev/null
  clips+=("$clip")
done

run() {
  local name=$1
  shift
  rm -rf "$data/out"
  mkdir "$data/out"
  /usr/bin/time -f "%e %U %S" -o "$data/time.txt" bash -c "$*" >/dev/null 2>"$data/$name.log"
  read -r wall user sys <"$data/time.txt"
  printf '%-28s %7.2f s wall %7.2f core-s\n' "$name" "$wall" "$(echo "$user + $sys" | bc -l)"
}
one="'$bin/kuvo-cli' convert --output-dir '$data/out' ${clips[*]}"
two="'$bin/kuvo-cli' convert --output-dir '$data/out' ${clips[0]} ${clips[1]} &
     '$bin/kuvo-cli' convert --output-dir '$data/out' ${clips[2]} ${clips[3]}; wait"
run "one job at a time" "$one"
run "two jobs in flight" "$two"
run "one job at a time (again)" "$one"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$data/out"
