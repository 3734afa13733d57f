# Sourced by the benchmarks that play clips in a window: where the programs
# are, the clips made once into build/bench-media, and running a program on
# the display (or a virtual one) with the engine's chatter filtered out.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="$root/build/bin"
media="$root/build/bench-media"
mkdir -p "$media"

# bench_clip SIZE SECONDS: a dual-fisheye clip with sound of the test scene;
# prints its path.
bench_clip() {
  local clip="$media/dual_${1}_${2}s_audio.mp4"
  [ -f "$clip" ] || "$bin/kuvo-scene" dual-video "$clip" --size "$1" --seconds "$2" >&2
  echo "$clip"
}

# on_display COMMAND...: runs it on $DISPLAY, or on a virtual screen.
on_display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1920x1080x24" "$@"; fi 2>/dev/null |
    grep -v '^\(in vout\|glRender\|Status\|Open a\|screen record\)'
}

# bench_photo: the bundled dual-fisheye sample photo, made when the build has
# not made it yet; prints its path.
bench_photo() {
  local photo="$root/build/samples/sample_dual.jpg"
  [ -f "$photo" ] || "$bin/kuvo-scene" dual-photo "$photo" >&2
  echo "$photo"
}

# on_display_private COMMAND...: on_display with a settings folder of its
# own, so a benchmark never touches the user's settings.
on_display_private() {
  local config status=0
  config=$(mktemp -d)
  on_display env XDG_CONFIG_HOME="$config" "$@" || status=$?
  rm -rf "$config"
  return "$status"
}
