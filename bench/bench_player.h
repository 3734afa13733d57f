#pragma once
// What the playback benchmarks set up alike: a bare video area for the
// player to draw into, a wait that keeps the window's events flowing, and
// the end of the clip as a flag.
#include <QSize>
#include <QWidget>

#include <atomic>
#include <functional>

#include "engine/vlc_player.h"
#include "ui/bars/video_control.h"

namespace kuvo::bench {

// A top-level window holding only the player's video control, shown.
class BareVideoArea {
 public:
  explicit BareVideoArea(QSize size);
  QWidget& Window() { return m_window; }
  CVideoControl* Video() const { return m_video; }

 private:
  QWidget m_window;
  CVideoControl* m_video;
};

// The video area's size sets how many pixels the renderer draws per frame:
// KUVO_BENCH_WINDOW=WxH, else `fallback`.
QSize BenchWindowSize(QSize fallback);

// A player that draws into `video`, or false (with the engine's problems on
// stderr) when playback is not possible here.
bool ReadyToPlay(CVlcPlayer& player, CVideoControl* video);

// Keeps the events flowing until `done` or `ms` have passed.
void Wait(const std::function<bool()>& done, int ms);

// Sets *ended when the player reaches the end of its clip. The player's sink
// is a plain function, so the flag last given is the one set.
void SignalEnd(CVlcPlayer& player, std::atomic<bool>* ended);

}  // namespace kuvo::bench
