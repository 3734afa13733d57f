// Start to first drawn frame of a camera clip, and where that time goes.
//
//   first_frame_bench window CLIP   the program's own window opens CLIP as
//                                   `kuvo CLIP` does; one line: the time
//                                   from process start to the first frame
//                                   drawn on the sphere
//   first_frame_bench steps CLIP    the same road taken step by step through
//                                   the player, each step timed
//
// Process start is the CLOCK_MONOTONIC time in KUVO_BENCH_T0_NS, taken by
// the caller just before it starts this program (bench/first_frame.sh), so
// loading the program and its libraries is counted; without it, main().
// Run under an X server; one run per process, the engine's first start in
// each is what a user meets.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "bench/bench_player.h"
#include "engine/engine_binding.h"
#include "engine/vlc_player.h"
#include "ui/main/main_window.h"

namespace {

using namespace kuvo;

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

const int64_t g_mainNs = NowNs();
std::atomic<int64_t> g_firstFrameNs{0};

int64_t StartNs() {
  const char* t0 = std::getenv("KUVO_BENCH_T0_NS");
  return t0 ? std::atoll(t0) : g_mainNs;
}

void NoteFirstFrame(void*, const uint8_t*, uint32_t, uint32_t) {
  int64_t none = 0;
  g_firstFrameNs.compare_exchange_strong(none, NowNs());
}

bool WaitForFirstFrame(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (g_firstFrameNs.load() == 0 && clock.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 1);
    QThread::usleep(500);
  }
  return g_firstFrameNs.load() != 0;
}

// Prints each step's milliseconds since the previous mark and since start.
class Marks {
 public:
  explicit Marks(int64_t start) : m_start(start), m_last(start) {}
  void At(const char* step, int64_t ns) {
    std::printf("  %-44s %8.1f ms  (at %7.1f ms)\n", step, (ns - m_last) / 1e6, (ns - m_start) / 1e6);
    m_last = ns;
  }
  void Now(const char* step) { At(step, NowNs()); }

 private:
  int64_t m_start;
  int64_t m_last;
};

int RunWindow(int argc, char** argv, const char* clip) {
  QApplication app(argc, argv);
  CDevuvOvezazDlg window;
  window.Player().SetFrameObserver(&NoteFirstFrame, nullptr);
  window.show();
  window.OpenFile(QString::fromUtf8(clip));
  if (!WaitForFirstFrame(30000)) {
    std::fprintf(stderr, "%s: no frame drawn within 30 s\n", clip);
    return 1;
  }
  std::printf("first frame %.1f ms\n", (g_firstFrameNs - StartNs()) / 1e6);
  return 0;
}

int RunSteps(int argc, char** argv, const char* clip) {
  Marks marks(StartNs());
  marks.At("program and libraries loaded (main)", g_mainNs);
  QApplication app(argc, argv);
  marks.Now("QApplication");
  bench::BareVideoArea area(QSize(1280, 640));
  QApplication::processEvents();
  marks.Now("window shown");
  engine::EngineTable table;
  engine::BindEngine(&table);
  marks.Now("engine libraries bound");
  CVlcPlayer player;
  marks.Now("player made (GL level probed)");
  player.SetVideoWindow(area.Video());
  player.SetFrameObserver(&NoteFirstFrame, nullptr);
  if (player.ProbeFile(false, clip) != 0) {
    std::fprintf(stderr, "%s: not accepted\n", clip);
    return 1;
  }
  marks.Now("file probed (record, frame size, tables)");
  if (player.Open(clip, false) != 1) {
    std::fprintf(stderr, "%s: not opened\n", clip);
    return 1;
  }
  marks.Now("opened (engine instance, meshes)");
  player.Play();
  if (!WaitForFirstFrame(30000)) {
    std::fprintf(stderr, "%s: no frame drawn within 30 s\n", clip);
    return 1;
  }
  marks.At("first frame drawn after play", g_firstFrameNs);
  player.Close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "window") && std::strcmp(argv[1], "steps"))) {
    std::fprintf(stderr, "usage: first_frame_bench window|steps CLIP\n");
    return 2;
  }
  return !std::strcmp(argv[1], "window") ? RunWindow(argc, argv, argv[2]) : RunSteps(argc, argv, argv[2]);
}
