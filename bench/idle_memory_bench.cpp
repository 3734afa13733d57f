// The player window's cost when nothing moves and what it keeps after a
// large clip: the processor time of a paused 3840 x 1920 video and of a
// still photo, the resident memory of a fresh window, its peak while the
// clip plays, and what is left when the clip is closed and a photo opened.
// Goals: a paused video below 2 % of a core; memory back within 60 MB of
// the fresh window once the clip is closed.
//
// usage: idle_memory_bench CLIP PHOTO (under an X server; idle_memory_bench.sh)
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/vlc_player.h"
#include "platform/messages.h"
#include "ui/bars/bottom_dlg.h"
#include "ui/kit/button_ex.h"
#include "ui/main/main_window.h"

namespace {

using namespace kuvo;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Resident set size in MB, from the kernel's own count.
double ResidentMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

// Share of one core the process used over `seconds` of idle event loop, and
// the pictures the player drew meanwhile.
struct Idle {
  double corePercent;
  uint64_t framesDrawn;
};
Idle MeasureIdle(CDevuvOvezazDlg& window, double seconds) {
  const double cpu0 = ProcessCpuSeconds();
  const uint64_t frames0 = window.Player().FramesDrawn();
  QElapsedTimer clock;
  clock.start();
  QTest::qWait(static_cast<int>(seconds * 1000));
  const double wall = clock.elapsed() / 1000.0;
  return {100.0 * (ProcessCpuSeconds() - cpu0) / wall, window.Player().FramesDrawn() - frames0};
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: idle_memory_bench CLIP PHOTO\n");
    return 2;
  }
  const double seconds = std::getenv("KUVO_BENCH_SECONDS") ? std::atof(std::getenv("KUVO_BENCH_SECONDS")) : 8.0;

  CDevuvOvezazDlg window;
  window.resize(1280, 720);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  QTest::qWait(2000);
  const double fresh = ResidentMb();

  window.OpenFile(QString::fromUtf8(argv[1]));
  if (!QTest::qWaitFor([&] { return window.Player().FramesDrawn() > 0; }, 30000)) {
    std::fprintf(stderr, "%s: no frame drawn in 30 s\n", argv[1]);
    return 1;
  }
  double peak = ResidentMb();
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < seconds * 1000) {
    QTest::qWait(100);
    peak = std::max(peak, ResidentMb());
  }

  QTest::mouseClick(window.ControlBar()->PlayButton(), Qt::LeftButton);
  if (!QTest::qWaitFor([&] { return window.Player().State() == kStatePaused; }, 5000)) return 1;
  QTest::qWait(2000);  // the engine settles on the paused picture
  const Idle paused = MeasureIdle(window, seconds);

  QTest::mouseClick(window.ControlBar()->StopButton(), Qt::LeftButton);
  if (!QTest::qWaitFor([&] { return window.Player().State() == kStateStopped; }, 10000)) return 1;
  QTest::qWait(2000);
  const double closed = ResidentMb();

  window.OpenFile(QString::fromUtf8(argv[2]));
  QTest::qWait(3000);  // the photo is drawn and the window settles
  const double withPhoto = ResidentMb();
  const Idle still = MeasureIdle(window, seconds);

  std::printf("clip %s, %.0f s per measurement\n", argv[1], seconds);
  std::printf("paused video: %5.2f %% of a core, %llu pictures drawn (goal below 2 %%)\n", paused.corePercent,
              static_cast<unsigned long long>(paused.framesDrawn));
  std::printf("still photo:  %5.2f %% of a core\n", still.corePercent);
  std::printf("resident memory: fresh window %.0f MB, clip playing peak %.0f MB, clip closed %.0f MB (%+.0f MB), "
              "photo open after it %.0f MB (%+.0f MB; goal within 60 MB of fresh)\n",
              fresh, peak, closed, closed - fresh, withPhoto, withPhoto - fresh);
  return 0;
}
