// What the bars cost while a clip plays: the same clip played through the
// bare video area and through the whole main window (caption bar, control
// bar with its seek slider and time strip, floating panel), at the same
// video-area size. Reports frames drawn per second of both and their ratio,
// how often the time strip changed per second, and the processor time the
// main window takes while it shows a still photo and nothing else happens.
//
// usage: main_window_bench CLIP PHOTO (under an X server; main_window_bench.sh)
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_player.h"
#include "engine/vlc_player.h"
#include "ui/bars/bottom_dlg.h"
#include "ui/kit/slider_ctrl_ex.h"
#include "ui/main/main_window.h"

namespace {

using namespace kuvo;

struct Playback {
  double framesPerSecond = 0;
  double stripChangesPerSecond = 0;
  double seekChangesPerSecond = 0;
};

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Plays `seconds` of the clip, sampling the time strip every 20 ms.
Playback Measure(CVlcPlayer& player, double seconds, const CBOTTOMDLG* bar) {
  if (!QTest::qWaitFor([&] { return player.FramesDrawn() > 0; }, 20000)) {
    std::fprintf(stderr, "no frame drawn in 20 s\n");
    std::exit(1);
  }
  const uint64_t frames0 = player.FramesDrawn();
  QString strip = bar ? bar->CurrentTimeText() : QString();
  int seek = bar ? bar->SeekBar()->GetPos() : 0;
  int changes = 0, seekChanges = 0;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < seconds * 1000) {
    QTest::qWait(20);
    if (bar && bar->CurrentTimeText() != strip) {
      strip = bar->CurrentTimeText();
      ++changes;
    }
    if (bar && bar->SeekBar()->GetPos() != seek) {
      seek = bar->SeekBar()->GetPos();
      ++seekChanges;
    }
  }
  const double elapsed = clock.elapsed() / 1000.0;
  return {(player.FramesDrawn() - frames0) / elapsed, changes / elapsed, seekChanges / elapsed};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: main_window_bench CLIP PHOTO\n");
    return 2;
  }
  const std::string clip = argv[1];
  const double seconds = std::getenv("KUVO_BENCH_SECONDS") ? std::atof(std::getenv("KUVO_BENCH_SECONDS")) : 8.0;

  CDevuvOvezazDlg window;
  window.resize(1280, 720);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  const QSize area = window.VideoArea()->size();

  Playback bare;
  {
    bench::BareVideoArea plain(area);
    if (!QTest::qWaitForWindowExposed(&plain.Window())) return 1;
    CVlcPlayer player;
    player.SetVideoWindow(plain.Video());
    if (!player.PlaybackReady() || player.ProbeFile(false, clip) != 0 || player.Open(clip, false) != 1) {
      std::fprintf(stderr, "%s: the bare player cannot play it\n", clip.c_str());
      return 1;
    }
    player.Play();
    bare = Measure(player, seconds, nullptr);
    player.Stop();
  }

  window.OpenFile(QString::fromStdString(clip));
  const Playback full = Measure(window.Player(), seconds, window.ControlBar());
  std::printf("video area %dx%d, %.0f s of %s\n", area.width(), area.height(), seconds, clip.c_str());
  std::printf("bare video area: %6.2f frames/s\n", bare.framesPerSecond);
  std::printf("main window:     %6.2f frames/s (%.1f%% of bare)\n", full.framesPerSecond,
              bare.framesPerSecond > 0 ? 100.0 * full.framesPerSecond / bare.framesPerSecond : 0);
  std::printf("time text changed %.2f times/s (it shows whole seconds), seek bar moved %.2f times/s\n",
              full.stripChangesPerSecond, full.seekChangesPerSecond);

  window.OpenFile(QString::fromUtf8(argv[2]));
  QTest::qWait(2000);  // the photo is drawn and the window settles
  const double cpu0 = ProcessCpuSeconds();
  QElapsedTimer clock;
  clock.start();
  QTest::qWait(static_cast<int>(seconds * 1000));
  const double wall = clock.elapsed() / 1000.0;
  std::printf("still photo, idle: %.2f%% of a core over %.0f s\n", 100.0 * (ProcessCpuSeconds() - cpu0) / wall, wall);
  return 0;
}
