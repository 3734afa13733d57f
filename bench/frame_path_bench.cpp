// The frame path at work: a dual-fisheye clip played in real time through
// the whole path (engine decode to RV32, upload, stitch on the sphere, swap)
// against the same engine decoding the same clip into the same RV32 buffer
// with nothing drawn. Reports delivered frames per second of both, their
// ratio, and the time the display callback takes per frame (the cost of our
// frame path, and the rate it could sustain on its own).
//
// usage: frame_path_bench CLIP... (run under an X server; scripts/bench_frame_path.sh)
#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_player.h"
#include "engine/engine_binding.h"
#include "engine/mediainfo_binding.h"
#include "engine/vlc_player.h"

namespace {

using namespace kuvo;

struct Result {
  uint64_t frames = 0;
  double seconds = 0;
  double displayMsPerFrame = 0;
};

// The engine alone: same chroma and buffer, a display callback that only counts.
struct Bare {
  std::vector<uint8_t> buffer;
  std::atomic<uint64_t> frames{0};
  std::atomic<bool> ended{false};
  int width = 0, height = 0;
};

Result RunEngineOnly(const engine::EngineTable& t, const std::string& path) {
  Bare bare;
  mediainfo::QueryFrameSize(path, false, &bare.width, &bare.height);
  libvlc_instance_t* instance = t.libvlc_new(0, nullptr);
  libvlc_media_t* media = t.libvlc_media_new_path(instance, path.c_str());
  libvlc_media_player_t* mp = t.libvlc_media_player_new_from_media(media);
  t.libvlc_video_set_format_callbacks(
      mp,
      [](void** opaque, char* chroma, unsigned* w, unsigned* h, unsigned* pitches, unsigned* lines) -> unsigned {
        auto* b = static_cast<Bare*>(*opaque);
        *w = static_cast<unsigned>(b->width);
        *h = static_cast<unsigned>(b->height);
        std::memcpy(chroma, "RV32", 4);
        pitches[0] = *w * 4;
        lines[0] = *h;
        b->buffer.resize(size_t(*w) * *h * 4);
        return 1;
      },
      nullptr);
  t.libvlc_video_set_callbacks(
      mp,
      [](void* opaque, void** planes) -> void* {
        planes[0] = static_cast<Bare*>(opaque)->buffer.data();
        return nullptr;
      },
      nullptr, [](void* opaque, void*) { static_cast<Bare*>(opaque)->frames++; }, &bare);
  t.libvlc_event_attach(
      t.libvlc_media_player_event_manager(mp), libvlc_MediaPlayerEndReached,
      [](const libvlc_event_t*, void* opaque) { static_cast<Bare*>(opaque)->ended = true; }, &bare);
  QElapsedTimer clock;
  clock.start();
  t.libvlc_media_player_play(mp);
  bench::Wait([&] { return bare.ended.load(); }, 120000);
  Result r{bare.frames.load(), clock.elapsed() / 1000.0, 0};
  t.libvlc_media_player_stop(mp);
  t.libvlc_media_player_release(mp);
  t.libvlc_media_release(media);
  t.libvlc_release(instance);
  return r;
}

Result RunFramePath(CVlcPlayer& player, const std::string& path) {
  std::atomic<bool> ended{false};
  bench::SignalEnd(player, &ended);
  if (player.ProbeFile(false, path) != 0 || player.Open(path, false) != 1) {
    std::fprintf(stderr, "%s: not accepted or not opened\n", path.c_str());
    std::exit(1);
  }
  const uint64_t frames0 = player.FramesDrawn();
  const uint64_t ns0 = player.DisplayNanoseconds();
  QElapsedTimer clock;
  clock.start();
  player.Play();
  bench::Wait([&] { return ended.load(); }, 120000);
  Result r;
  r.seconds = clock.elapsed() / 1000.0;
  r.frames = player.FramesDrawn() - frames0;
  r.displayMsPerFrame = r.frames ? (player.DisplayNanoseconds() - ns0) / 1e6 / r.frames : 0;
  player.Stop();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: frame_path_bench CLIP...\n");
    return 2;
  }
  const QSize size = bench::BenchWindowSize(QSize(960, 480));
  std::printf("video area %dx%d\n", size.width(), size.height());
  bench::BareVideoArea area(size);
  CVlcPlayer player;
  if (!bench::ReadyToPlay(player, area.Video())) return 1;

  std::printf("%-28s %10s %10s %12s %12s %8s %14s %14s\n", "clip", "size", "frames", "engine fps", "path fps",
              "ratio", "display ms", "path max fps");
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    int w = 0, h = 0;
    mediainfo::QueryFrameSize(path, false, &w, &h);
    const Result bare = RunEngineOnly(player.Engine(), path);
    const Result full = RunFramePath(player, path);
    const double bareFps = bare.frames / bare.seconds;
    const double fullFps = full.frames / full.seconds;
    std::printf("%-28s %5dx%-5d %10llu %12.1f %12.1f %8.2f %14.2f %14.1f\n",
                path.substr(path.find_last_of('/') + 1).c_str(), w, h, (unsigned long long)full.frames, bareFps,
                fullFps, fullFps / bareFps, full.displayMsPerFrame,
                full.displayMsPerFrame > 0 ? 1000.0 / full.displayMsPerFrame : 0.0);
    std::fflush(stdout);
  }
  player.Close();
  return 0;
}
