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
