// Screen recording while a clip plays: frames recorded against the frames
// the recording's rate asks for, frames dropped, the player's frame rate
// with and without a recording, and the peak memory of the whole program.
// One run per process, so the peak belongs to that run alone:
//
//   record_bench CLIP SECONDS             plays only
//   record_bench CLIP SECONDS OUT.mp4     plays and records
//
// Run under an X server (bench/record_bench.sh does both runs under Xvfb).
#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/bench_player.h"
#include "engine/vlc_player.h"
#include "render/opengl_render.h"

namespace {

using namespace kuvo;

// Peak resident memory of this process, in MiB.
double PeakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: record_bench CLIP SECONDS [OUT.mp4]\n");
    return 2;
  }
  const std::string clip = argv[1];
  const double seconds = std::atof(argv[2]);
  const char* output = argc > 3 ? argv[3] : nullptr;
  // Outlives the player, which may still report the end while it closes.
  std::atomic<bool> ended{false};
  bench::BareVideoArea area(bench::BenchWindowSize(QSize(1280, 640)));
  CVlcPlayer player;
  if (!bench::ReadyToPlay(player, area.Video())) return 1;
  bench::SignalEnd(player, &ended);
  if (player.ProbeFile(false, clip) != 0 || player.Open(clip, false) != 1 || !player.Renderer()) {
    std::fprintf(stderr, "%s: not accepted or not opened\n", clip.c_str());
    return 1;
  }
  player.Play();
  bench::Wait([&] { return player.FramesDrawn() > 0; }, 20000);
  COpenglRender& render = *player.Renderer();
  if (output && render.StartRecord(clip, output, static_cast<uint32_t>(player.GetTime())) != 0) {
    std::fprintf(stderr, "the recording did not start\n");
    return 1;
  }
  // The view turns slowly all the time, as when a user drags it.
  player.SetFling(2.0f, 0.0f);
  const uint64_t frames0 = player.FramesDrawn();
  QElapsedTimer clock;
  clock.start();
  bench::Wait([&] {
    player.Refresh();
    return ended.load();
  }, static_cast<int>(seconds * 1000));
  const double elapsed = clock.elapsed() / 1000.0;
  const uint64_t drawn = player.FramesDrawn() - frames0;
  ScreenRecordStats stats;
  if (output) {
    render.StopRecord();
    stats = render.RecordStats();
  }
  const double peak = PeakMiB();
  player.Close();
  std::printf("%-10s %6.1f s  drawn %5llu  player %5.1f fps", output ? "recording" : "playing", elapsed,
              (unsigned long long)drawn, drawn / elapsed);
  if (output) {
    const double expected = elapsed * stats.fFrameRate;
    std::printf("  recorded %5llu of %5.0f at %.1f fps (%5.1f%%)  dropped %llu",
                (unsigned long long)stats.nEncoded, expected, stats.fFrameRate,
                expected > 0 ? 100.0 * stats.nEncoded / expected : 0.0, (unsigned long long)stats.nDropped);
  }
  std::printf("  peak %.0f MiB\n", peak);
  return 0;
}
