# shellcheck shell=bash
# Shared by the shell benchmarks: wall-clock seconds of one command line and
# the median of a column of numbers. Source it; it defines functions only.

# Seconds (wall clock) of one run of a shell command line, its output dropped.
seconds() {
  local start end
  start=$(date +%s.%N)
  bash -c "$1" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

# The 3840 x 1920, 30 fps, 10 s dual-fisheye clip of the video benchmarks,
# made once in BUILD/bench-data. Usage: bench_clip BIN_DIR DATA_DIR; prints
# its path.
bench_clip() {
  local clip=$2/dual_3840x1920_30fps_10s.mp4
  [ -f "$clip" ] || "$1/convert_bench" make-clip "$clip" 10 >&2
  echo "$clip"
}

# measure NAME COMMAND...: runs the command (output dropped, errors to
# $data/NAME.log) and records wall seconds, core seconds (user + system) and
# peak memory in secs[NAME], core[NAME], mem[NAME] (kB), then prints a line
# with the load average beside it: on a shared machine core time is the
# steadier figure. Needs $data and the associative arrays secs, core, mem.
measure() {
  local name=$1 user sys
  shift
  /usr/bin/time -f "%e %M %U %S" -o "$data/time.txt" "$@" >/dev/null 2>"$data/$name.log" || {
    echo "$name failed, see $data/$name.log" >&2
    exit 1
  }
  read -r "secs[$name]" "mem[$name]" user sys <"$data/time.txt"
  core[$name]=$(echo "$user + $sys" | bc -l)
  printf '%-26s %7.2f s %7.2f core-s %6.0f MB   load %s\n' "$name" "${secs[$name]}" "${core[$name]}" \
    "$(echo "${mem[$name]} / 1024" | bc -l)" "$(cut -d' ' -f1 /proc/loadavg)"
}

ratio() { echo "scale=2; $1 / $2" | bc -l; }
