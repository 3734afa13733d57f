#!/usr/bin/env bash
# The manual pages say what the programs' --help says: every line of each
# program's help (and of each kuvo-cli command's own help) appears in its
# rendered page, in order. Usage: man_matches_help.sh MAN_DIR BIN_DIR
# MAN_DIR holds PROGRAM.1 or PROGRAM.1.gz; BIN_DIR the programs.
set -euo pipefail
man_dir=$1 bin_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
status=0
# Lines with their spaces squeezed, empty ones dropped: the page's layout
# may differ, its words may not.
squeeze() { sed -e 's/[[:space:]]\+/ /g' -e 's/^ //' -e 's/ $//' | grep -v '^$' || true; }
# Every line of $1 in order within $2.
in_order() {
  awk 'NR == FNR { want[++n] = $0; next } i < n && $0 == want[i + 1] { ++i } END { exit i == n ? 0 : 1 }' "$1" "$2"
}
pages=0
for page in "$man_dir"/*.1 "$man_dir"/*.1.gz; do
  [ -e "$page" ] || continue
  pages=$((pages + 1))
  program=$(basename "$page"); program=${program%.gz}; program=${program%.1}
  MANWIDTH=1000 man --no-hyphenation --no-justification -l "$page" 2>/dev/null | col -b | squeeze >"$work/page"
  helps=("")
  if [ "$program" = kuvo-cli ]; then
    mapfile -t commands < <("$bin_dir/$program" --help | awk '/^commands:/ {l = 1; next} /^$/ {l = 0} l && /^  [a-z]/ {print $1}')
    helps+=("${commands[@]}")
  fi
  for command in "${helps[@]}"; do
    # shellcheck disable=SC2086
    if ! "$bin_dir/$program" $command --help >"$work/help" 2>/dev/null; then
      [ -n "$command" ] && continue  # a command without its own help
      echo "man_matches_help: $program --help failed"; status=1; continue
    fi
    squeeze <"$work/help" >"$work/want"
    if ! in_order "$work/want" "$work/page"; then
      echo "man_matches_help: $program${command:+ $command} --help differs from $page:"
      { diff "$work/want" "$work/page" || true; } | grep "^<" | head -n 5 || true
      status=1
    fi
  done
done
[ "$pages" -gt 0 ] || { echo "man_matches_help: no pages in $man_dir"; exit 1; }
[ "$status" = 0 ] && echo "man_matches_help: $pages pages match their programs' help"
exit $status
