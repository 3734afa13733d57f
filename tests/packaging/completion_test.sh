#!/usr/bin/env bash
# The bash completion offers what kuvo-cli's help names: its commands, a
# command's options, the values an option lists, and folders for DIR.
# Usage: completion_test.sh COMPLETION_FILE KUVO_CLI
set -euo pipefail
completion=$1 cli=$2
# shellcheck disable=SC1090
source "$completion"
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/photos"
status=0
offers() {  # offers "EXPECTED WORDS" WORD...
  local want=$1; shift
  COMP_WORDS=("$cli" "$@"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
  # As an interactive shell runs it: without errexit or pipefail.
  set +eo pipefail
  _kuvo_cli
  set -eo pipefail
  local got=" ${COMPREPLY[*]} " w
  for w in $want; do
    if [[ $got != *" $w "* ]]; then
      echo "completion: after '$*' expected $w, got:$got"; status=1
    fi
  done
}
commands=$("$cli" --help | awk '/^commands:/ {l = 1; next} /^$/ {l = 0} l && /^  [a-z]/ {print $1}')
offers "$commands --version" ""
offers "stitch-photo" "sti"
offers "--overwrite --rotation --quality --output-dir" stitch-photo --
offers "low medium high" convert --quality ""
offers "0 90 180 270" stitch-photo --rotation ""
offers "$work/photos" stitch-photo --output-dir "$work/ph"
[ "$status" = 0 ] && echo "completion: commands, options and values offered"
exit $status
