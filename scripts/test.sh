#!/usr/bin/env bash
# Sets up the machine, checks the layers, builds, and runs every test: the
# full build under a virtual X server (tests that need a window or GL), then
# the file-format and geometry layers again with AddressSanitizer and UndefinedBehaviorSanitizer,
# and a short run of every fuzz target (KUVO_FUZZ_SECONDS each, default 15).
# The Debian package is built from the full build and checked unpacked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
jobs=$(nproc)

# No folder reaches a layer above its own (includes and target links).
python3 scripts/check_layers.py

bash scripts/build.sh build
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300
bash scripts/package.sh build
bash scripts/check_package.sh build

bash scripts/build.sh build-asan -DKUVO_SANITIZE=ON -DKUVO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
# Full unwinding on every allocation: FFmpeg is built without frame pointers,
# and the leak suppressions can only match a stack that reaches past it.
ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions="$root/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600 -L core

bash scripts/fuzz.sh "${KUVO_FUZZ_SECONDS:-15}"
