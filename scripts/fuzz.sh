#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each one
# for a while. Usage: fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# KUVO_FUZZ_TIMEOUT: seconds one input may take before it counts as a hang
# (default 10; raise it when the machine is shared and the run is niced).
# Findings are written to build-fuzz/findings/<target>/ and fail the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}; shift || true
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B build-fuzz -G Ninja -DKUVO_FUZZ=ON -DKUVO_BENCH=OFF "${launcher[@]}" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the fuzz targets and what they link: the rest of the tree (shared
# libraries, tests) is built and tested by the other builds.
mapfile -t fuzz_targets < <(ninja -C build-fuzz -t targets all | grep -o '^fuzz/[^:]*' | sort -u)
if [ ${#fuzz_targets[@]} -gt 0 ]; then
  ninja -C build-fuzz -j "$(nproc)" "${fuzz_targets[@]}"
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ] && [ -d build-fuzz/fuzz ]; then
  mapfile -t targets < <(find build-fuzz/fuzz -maxdepth 1 -type f -executable -printf '%f\n' | sort)
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets built"
  exit 0
fi
status=0
for t in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$t"
  findings="build-fuzz/findings/$t"
  mkdir -p "$corpus" "$findings"
  seeds="$root/tests/fuzz/seeds/$t"
  extra=()
  [ -d "$seeds" ] && extra+=("$seeds")
  echo "fuzz: $t for ${seconds}s"
  if ! LSAN_OPTIONS=suppressions="$root/tests/lsan.supp" "build-fuzz/fuzz/$t" -max_total_time="$seconds" \
      -rss_limit_mb=2048 -timeout="${KUVO_FUZZ_TIMEOUT:-10}" -artifact_prefix="$findings/" -print_final_stats=1 \
      "$corpus" "${extra[@]}" 2>&1 | grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)"; then
    :
  fi
  if compgen -G "$findings/*" >/dev/null; then
    echo "fuzz: $t found a problem: $(ls "$findings")"
    status=1
  fi
done
exit $status
