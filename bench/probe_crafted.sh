#!/usr/bin/env bash
# Time and peak memory of `kuvo-cli probe` on each file made to hurt the
# readers (kuvo-fixture hostile:NAME), for one or two builds side by side in
# one run, so both see the same load. The goal for every file: an answer
# in under a second and 64 MB.
#
# Usage: bench/probe_crafted.sh [KUVO_CLI ...]   (default: build/bin/kuvo-cli)
# A run that takes longer than 120 s is stopped and shown as "> 120 s".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
clis=("$@")
[ ${#clis[@]} -eq 0 ] && clis=("$root/build/bin/kuvo-cli")
fixture=$root/build/bin/kuvo-fixture
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-16s' file
for cli in "${clis[@]}"; do printf ' | %-32s' "$(basename "$(dirname "$(dirname "$cli")")")"; done
printf '\n'
for name in stts-count stsz-count no-record-large huge-udta many-tracks nested-tracks late-exif lens-length; do
  ext=.mp4
  case $name in late-exif|lens-length) ext=.jpg ;; esac
  file=$work/$name$ext
  "$fixture" "hostile:$name" "$file"
  printf '%-16s' "$name"
  for cli in "${clis[@]}"; do
    /usr/bin/time -o "$work/time" -f '%x %e %M' timeout 120 "$cli" probe "$file" >/dev/null 2>&1 || true
    read -r status seconds kb < <(tail -n1 "$work/time")
    if [ "$status" = 124 ]; then
      printf ' | %-32s' "> 120 s"
    else
      printf ' | %-32s' "$(printf '%6.2f s %7.1f MB' "$seconds" "$(echo "$kb / 1024" | bc -l)")"
    fi
  done
  printf '\n'
done
