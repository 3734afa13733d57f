#pragma once
// CVlcPlayer: the one object through which a window plays media. It owns
// the VLC engine instance, the media player of the open file, the renderer
// that draws the panorama, the lens tables of the open file and the view
// requests of the user. It decides per file whether the file is accepted,
// which view mode it starts in and whether it is shown as a panorama or
// plainly.
//
// Every operation runs on the owner's user-interface thread. The engine
// calls the video callbacks on its video-output thread, where the renderer
// uploads and draws each decoded picture before the callback returns; its
// event thread only hands events to the event sink.
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include <QImage>

#include "calibration/file_acceptance.h"
#include "engine/camera_probe_task.h"
#include "engine/engine_binding.h"
#include "engine/mediainfo_binding.h"
#include "engine/video_window.h"
#include "engine/yuv_picture.h"
#include "platform/message_ids.h"
#include "render/view_modes.h"

namespace kuvo {

class COpenglRender;
class CVlcPlayer;

// Event codes handed to the event sink and carried by the owner's messages.
constexpr uint32_t PLAYER_END = msg::kPlayerEnd;
constexpr uint32_t PLAYER_PAUSED = msg::kPlayerPaused;
constexpr uint32_t PLAYER_PLAYING = msg::kPlayerPlaying;
constexpr uint32_t PLAYER_POSITION = msg::kPlayerPositionChanged;
constexpr uint32_t PLAYER_SHOWING = msg::kPlayerShowing;

// Player states.
enum PlayerState : int32_t {
  kStateNothing = 0,
  kStateOpened = 1,
  kStatePlaying = 2,
  kStatePaused = 3,
  kStateStopped = 4,
};

// Called on an engine thread; must only post.
using PlayerEventSink = void (*)(CVlcPlayer* player, uint32_t code, uintptr_t wParam, intptr_t lParam);

// Sees every decoded picture on the video-output thread right after it was
// drawn (tests and benchmarks look at the frame path through it).
using FrameObserver = void (*)(void* user, const uint8_t* pixels, uint32_t width, uint32_t height);

// What the format callback makes for one video output.
struct FrameContext {
  COpenglRender* pRender;
  CYuvPicture picture;  // the engine decodes into its planes
  CVlcPlayer* pPlayer;
  uint32_t nMedia;  // the player's MediaNumber() when the output opened
  bool bShowing;    // a picture of this output was drawn
};

class CVlcPlayer {
 public:
  CVlcPlayer();
  ~CVlcPlayer();
  CVlcPlayer(const CVlcPlayer&) = delete;
  CVlcPlayer& operator=(const CVlcPlayer&) = delete;

  // The owner sets these after construction.
  void SetVideoWindow(IVideoWindow* window) { hVideoWnd = window; }
  void SetEventSink(PlayerEventSink sink) { pfnEventSink = sink; }
  IVideoWindow* VideoWindow() const { return hVideoWnd; }

  // 0 accepted, 1 not from a qualified camera and not stitched, -1 out of
  // memory, kProbeTimedOut, kProbeCancelled. Path in UTF-8. The probe runs
  // on a thread of its own; `wait` is how the caller waits for it (the
  // window keeps its events flowing), by default at most kProbeTimeLimit.
  int ProbeFile(bool bImage, const std::string& path, const ProbeWait& wait = {});
  // What the last ProbeFile found (its reasons for a refusal).
  const CameraProbe& LastProbe() const { return m_lastProbe; }
  // 1 shown or ready to play, 0 not (engine failure, or plain display
  // declined). Follows a successful ProbeFile of the same file.
  int Open(const std::string& path, bool bImage);
  void Play();
  void Pause();
  void Stop();
  void Close();

  void SetVolume(int nVolume);  // 0 .. 80
  void SetMute(bool bMute);
  void SetPosition(int nPercent);  // 0 .. 100
  int IsPlaying() const;
  int64_t GetTime() const;
  int64_t GetLength() const;
  void NextFrame();

  // Turns the plainly shown picture (0, 90, 180, 270). 0 on success, -1
  // when it cannot be done (nothing plays, or the picture is a panorama:
  // the lens tables describe the unturned frame).
  int SetRotation(int nDegrees);
  // The engine's own picture of the current frame into "snapshots/" of the
  // executable folder. 0 on success, -1 otherwise. The path written is
  // returned through `written` when given.
  int TakeEngineSnapshot(std::string* written = nullptr);
  // Starts or stops the engine's own recording of the playing stream into
  // "records/". 0 done, -1 unavailable or failed. Nothing when stopped.
  int ToggleEngineRecording(std::string* written = nullptr);

  void ResetView();
  // Applies the pending view requests, then redraws a still image when its
  // view moved.
  void Refresh();
  // The same, but the picture is drawn in any case (its window was
  // uncovered or repainted): a still image at once, a paused video's
  // picture when the engine shows it next.
  void Redraw();
  void SetZoom(int nDirection);
  void SetDrag(float dx, float dy);
  void SetFling(float vx, float vy);
  // The view-mode commands of the floating panel: 0 .. 6 a mode, 8 the
  // direction toggle, 9 reset.
  void SetViewMode(int nMode);
  void SetUpsideDown(bool bUpsideDown);

  // Video-output thread: whether the picture handed to the display callback
  // may be one not drawn yet. A paused engine shows its last picture again
  // and again; those are drawn only when the view moved. After a pause, a
  // seek or a frame step new pictures may still come for a moment.
  bool MayShowNewPicture() const;
  // Video-output thread: the engine shows a paused picture again that has
  // been drawn; the frame path may hold it (see WaitForChange) until
  // something changes. Whatever the player asks of the engine lets it go
  // first: the engine waits for its video output on a pause, seek or stop.
  bool MayHoldPausedPicture() const { return nState.load() == kStatePaused && !MayShowNewPicture(); }

  // Counters and hooks for tests, the benchmark and diagnostics.
  uint64_t FramesDrawn() const { return nFramesDrawn.load(std::memory_order_relaxed); }
  // Pictures the engine handed to the display callback, drawn or not.
  uint64_t PicturesShown() const { return nPicturesShown.load(std::memory_order_relaxed); }
  // Video-output thread, for each of those.
  void NotePictureShown() { nPicturesShown.fetch_add(1, std::memory_order_relaxed); }
  // Time spent in the display callback (upload, draw, swap), all frames.
  uint64_t DisplayNanoseconds() const { return nDisplayNs.load(std::memory_order_relaxed); }
  void SetFrameObserver(FrameObserver observer, void* user) {
    pfnFrameObserver = observer;
    pObserverUser = user;
  }
  bool PlaybackReady() const { return report.playback_ready; }
  const engine::BindingReport& BindingProblems() const { return report; }
  COpenglRender* Renderer() const { return pRender.get(); }
  bool HasMediaPlayer() const { return pMediaPlayer != nullptr; }
  // Video-output thread, after each picture was drawn.
  void NoteFrameDrawn(const uint8_t* pixels, uint32_t width, uint32_t height, uint64_t nanoseconds) {
    nFramesDrawn.fetch_add(1, std::memory_order_relaxed);
    nDisplayNs.fetch_add(nanoseconds, std::memory_order_relaxed);
    if (pfnFrameObserver) pfnFrameObserver(pObserverUser, pixels, width, height);
  }
  // Counts the videos opened, so that news of one closed since (still on
  // its way to the owner) can be told apart. Any thread.
  uint32_t MediaNumber() const { return nMediaNumber.load(); }
  // Engine threads: the first picture of the video numbered `media` is on
  // screen.
  void NoteShowing(uint32_t media) {
    if (pfnEventSink) pfnEventSink(this, PLAYER_SHOWING, 0, static_cast<intptr_t>(media));
  }

  // What the owner and tests read; user-interface thread unless noted.
  int32_t State() const { return nState.load(); }  // any thread
  // The driver's OpenGL major version, probed once at construction.
  int32_t GLLevel() const { return nGLLevel; }
  bool IsImageMode() const { return bImageMode != 0; }
  // Of the file probed last: camera type, frame size, the mode it starts
  // in and the modes it is offered in.
  int32_t CameraType() const { return nCameraType; }
  int32_t FrameWidth() const { return nWidth; }
  int32_t FrameHeight() const { return nHeight; }
  int32_t StartMode() const { return nStartMode; }
  ViewModeSet ViewModes() const { return eViewModes; }
  bool IsEngineRecording() const { return bEngineRecording != 0; }
  // The engine's entry points and its instance (kept from file to file).
  const engine::EngineTable& Engine() const { return table; }
  libvlc_instance_t* EngineInstance() const { return pInstance; }
  // Moves the playing media to `ms` (nothing before the length is known).
  void SeekTo(int64_t ms);
  // Engine threads: the sink events go to.
  PlayerEventSink EventSink() const { return pfnEventSink; }

 private:
  friend struct FramePath;

  // Set at construction, read-only afterwards: any thread may read them.
  engine::EngineTable table;
  engine::BindingReport report;
  int32_t nGLLevel = 0;
  // Set by the owner before a file opens. The engine's event thread reads
  // the sink while media plays.
  IVideoWindow* hVideoWnd = nullptr;
  PlayerEventSink pfnEventSink = nullptr;

  // User-interface thread. ProbeFile writes the camera type, frame size and
  // lens tables; the engine's format callback also reads the frame size, on
  // its video-output thread, when a video starts.
  std::unique_ptr<mediainfo::Handle> hMediaInfo;
  libvlc_instance_t* pInstance = nullptr;
  libvlc_media_player_t* pMediaPlayer = nullptr;
  libvlc_media_t* pMedia = nullptr;
  std::unique_ptr<COpenglRender> pRender;
  int32_t bImageMode = 0;
  int32_t nCameraType = 0;
  int32_t nWidth = 0;
  int32_t nHeight = 0;
  std::unique_ptr<float[]> pTableA;
  std::unique_ptr<float[]> pTableB;
  int32_t nStartMode = kModePlanet;  // kModeHalfball for a single fisheye
  // The view modes the last probed file is offered in.
  ViewModeSet eViewModes = ViewModeSet::kNone;
  QImage imgPlain;
  int32_t bEngineRecording = 0;

  // Written on the user-interface thread, read on any.
  std::atomic<int32_t> nState{kStateNothing};

  void CreateRenderer();
  int OpenStillImage(const std::string& path);
  int OpenVideo(const std::string& path);
  // Diagonal of the video window in pixels.
  float VideoDiagonal() const;
  void ReleaseMediaPlayer();
  // Media with the options of the current rotation or recording.
  libvlc_media_t* NewMedia(const std::string& path, const std::string& extra_option);
  // Replaces the playing media by the same file with other options, at the
  // same time (the engine takes filters and stream outputs only when a
  // media starts).
  int RestartWithOption(const std::string& option);
  // Video callbacks (or the engine's own window) and events of a new media
  // player.
  void ConnectMediaPlayer();

  // The engine instance being made on a worker thread since construction:
  // loading the engine's plug-ins overlaps the owner's start-up (its
  // window, the file's probe) instead of delaying the first video.
  std::future<libvlc_instance_t*> futInstance;
  libvlc_instance_t* TakeInstance();
  CameraProbe m_lastProbe;     // UI thread: what the last ProbeFile found
  std::string strPath;         // the open video
  std::string strRotation;     // media option turning the plain picture
  std::string strRecordOption;  // stream output of the engine recording
  bool bPlainVideo = false;    // the engine draws by itself
  // Until when (steady clock, nanoseconds) every picture the engine shows
  // is drawn: the far future while playing. Written on the user-interface
  // thread, read on the video-output thread.
  std::atomic<int64_t> nDrawEveryPictureUntil{INT64_MAX};
  void DrawEveryPictureFor(int64_t nanoseconds);
  std::atomic<uint32_t> nMediaNumber{0};  // written on the user-interface thread
  std::atomic<uint64_t> nFramesDrawn{0};
  std::atomic<uint64_t> nPicturesShown{0};
  std::atomic<uint64_t> nDisplayNs{0};
  FrameObserver pfnFrameObserver = nullptr;
  void* pObserverUser = nullptr;
};

}  // namespace kuvo
