/*
 * Shared setup for the playback benchmarks: a shown window holding only the video control, a
 * window size taken from the environment, a readiness check, a wait that keeps events flowing, and
 * an end-of-clip flag.
 */
#include "bench/bench_player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace kuvo::bench {

BareVideoArea::BareVideoArea(QSize size) : m_video(new CVideoControl(&m_window)) {
  m_window.resize(size);
  m_video->setGeometry(0, 0, size.width(), size.height());
  m_window.show();
}

QSize BenchWindowSize(QSize fallback) {
  int w = fallback.width(), h = fallback.height();
  // When sscanf reads only the width, the fallback height stays. A malformed value keeps both
  // fallbacks.
  if (const char* size = std::getenv("KUVO_BENCH_WINDOW")) std::sscanf(size, "%dx%d", &w, &h);
  return QSize(w, h);
}

bool ReadyToPlay(CVlcPlayer& player, CVideoControl* video) {
  if (!player.PlaybackReady()) {
    std::fprintf(stderr, "%s\n", player.BindingProblems().Describe().c_str());
    return false;
  }
  player.SetVideoWindow(video);
  return true;
}

void Wait(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) {
    // Events are processed for up to 5 ms, then the loop sleeps 2 ms, so the wait can run a few
    // milliseconds past ms.
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
}

void SignalEnd(CVlcPlayer& player, std::atomic<bool>* ended) {
  // The sink lambda captures nothing, so it reaches the flag through this static. A later call
  // therefore redirects the sinks set by every earlier call.
  static std::atomic<bool>* flag;
  flag = ended;
  player.SetEventSink([](CVlcPlayer*, uint32_t code, uintptr_t, intptr_t) {
    if (code == PLAYER_END) *flag = true;
  });
}

}  // namespace kuvo::bench
