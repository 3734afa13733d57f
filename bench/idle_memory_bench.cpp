// The player window's cost when nothing moves and what it keeps after a
// large clip: the processor time of a paused 3840 x 1920 video and of a
// still photo, the resident memory of a fresh window, its peak while the
// clip plays, and what is left when the clip is closed and a photo opened.
// Goals: a paused video below 2 % of a core; memory back within 60 MB of
// the fresh window once the clip is closed.
//
// The program maps large blocks on their own as the player does;
// KUVO_BENCH_POOLED_BLOCKS=1 leaves them to the C library's pools, to see
// what that costs.
//
// usage: idle_memory_bench CLIP PHOTO (under an X server; idle_memory_bench.sh)
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/vlc_player.h"
#include "platform/freed_memory.h"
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

// Processor ticks of each thread of the process, by "name/tid": where an
// idle cost goes (the engine's video output, the GL driver's threads, the
// user-interface thread).
std::map<std::string, long> ThreadTicks() {
  std::map<std::string, long> ticks;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream statFile(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    const size_t open = stat.find('(');
    if (close == std::string::npos || open == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Fields after the name start at the third (state); utime and stime are
    // the 14th and 15th.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::atol(field.c_str());
      if (i == 15) stime = std::atol(field.c_str());
    }
    ticks[stat.substr(open + 1, close - open - 1) + "/" + task.path().filename().string()] = utime + stime;
  }
  return ticks;
}

// What the resident memory is made of: anonymous pages, and of the C
// library's heap the bytes in use and the bytes freed but kept.
std::string MemoryMakeup() {
  double anonymous = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("RssAnon:", 0) == 0) anonymous = std::atof(line.c_str() + 8) / 1024.0;
  }
  const struct mallinfo2 heap = mallinfo2();
  char text[160];
  std::snprintf(text, sizeof text, "anonymous %.0f MB, heap in use %.0f MB, heap free %.0f MB", anonymous,
                (heap.uordblks + heap.hblkhd) / 1048576.0, heap.fordblks / 1048576.0);
  return text;
}

// Share of one core the process used over `seconds` of idle event loop, the
// pictures the player drew meanwhile, and the busiest threads.
struct Idle {
  double corePercent;
  uint64_t framesDrawn;
  std::string busiest;
};
Idle MeasureIdle(CDevuvOvezazDlg& window, double seconds) {
  const double cpu0 = ProcessCpuSeconds();
  const uint64_t frames0 = window.Player().FramesDrawn();
  const auto ticks0 = ThreadTicks();
  QElapsedTimer clock;
  clock.start();
  QTest::qWait(static_cast<int>(seconds * 1000));
  const double wall = clock.elapsed() / 1000.0;
  std::vector<std::pair<double, std::string>> threads;
  for (const auto& [name, ticks] : ThreadTicks()) {
    const auto before = ticks0.find(name);
    const long spent = ticks - (before == ticks0.end() ? 0 : before->second);
    if (spent > 0) threads.emplace_back(100.0 * spent / sysconf(_SC_CLK_TCK) / wall, name);
  }
  std::sort(threads.rbegin(), threads.rend());
  std::string busiest;
  for (size_t i = 0; i < threads.size() && i < 4; ++i) {
    char part[96];
    std::snprintf(part, sizeof part, "%s%s %.1f %%", i ? ", " : "", threads[i].second.c_str(), threads[i].first);
    busiest += part;
  }
  return {100.0 * (ProcessCpuSeconds() - cpu0) / wall, window.Player().FramesDrawn() - frames0, busiest};
}

}  // namespace

int main(int argc, char** argv) {
  // As the player program starts.
  if (!std::getenv("KUVO_BENCH_POOLED_BLOCKS")) MapLargeBlocksOnTheirOwn();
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
  const std::string freshMakeup = MemoryMakeup();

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
  const std::string closedMakeup = MemoryMakeup();

  window.OpenFile(QString::fromUtf8(argv[2]));
  QTest::qWait(3000);  // the photo is drawn and the window settles
  const double withPhoto = ResidentMb();
  const std::string photoMakeup = MemoryMakeup();
  const Idle still = MeasureIdle(window, seconds);

  std::printf("clip %s, %.0f s per measurement\n", argv[1], seconds);
  std::printf("paused video: %5.2f %% of a core, %llu pictures drawn (goal below 2 %%)\n", paused.corePercent,
              static_cast<unsigned long long>(paused.framesDrawn));
  std::printf("  busiest threads: %s\n", paused.busiest.c_str());
  std::printf("still photo:  %5.2f %% of a core\n", still.corePercent);
  std::printf("  busiest threads: %s\n", still.busiest.c_str());
  std::printf("resident memory: fresh window %.0f MB, clip playing peak %.0f MB, clip closed %.0f MB (%+.0f MB), "
              "photo open after it %.0f MB (%+.0f MB; goal within 60 MB of fresh)\n",
              fresh, peak, closed, closed - fresh, withPhoto, withPhoto - fresh);
  std::printf("  fresh: %s\n  closed: %s\n  photo: %s\n", freshMakeup.c_str(), closedMakeup.c_str(),
              photoMakeup.c_str());
  return 0;
}
