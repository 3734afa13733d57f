#include "engine/vlc_player.h"

#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <utility>

#include "engine/engine_file_names.h"
#include "engine/frame_path.h"
#include "engine/picture_files.h"
#include "platform/folders.h"
#include "platform/freed_memory.h"
#include "platform/messages.h"
#include "platform/program_folders.h"
#include "platform/shared_library.h"
#include "record/screen_record_encoder.h"
#include "render/opengl_render.h"

namespace kuvo {

namespace {

void OnEngineEvent(const libvlc_event_t* event, void* data) {
  auto* player = static_cast<CVlcPlayer*>(data);
  const PlayerEventSink sink = player->EventSink();
  if (!sink) return;
  switch (event->type) {
    case libvlc_MediaPlayerEndReached:
      sink(player, PLAYER_END, 0, 0);
      break;
    case libvlc_MediaPlayerPaused:
      sink(player, PLAYER_PAUSED, 0, 0);
      break;
    case libvlc_MediaPlayerPlaying:
      sink(player, PLAYER_PLAYING, 0, static_cast<int32_t>(player->GetLength()));
      break;
    case libvlc_MediaPlayerVout:
      // Only attached for the engine's own window, which shows pictures
      // from its video output on.
      if (event->u.media_player_vout.new_count > 0) player->NoteShowing(player->MediaNumber());
      break;
    default:
      break;
  }
}

void OnEnginePosition(const libvlc_event_t* event, void* data) {
  auto* player = static_cast<CVlcPlayer*>(data);
  if (const PlayerEventSink sink = player->EventSink()) {
    const int position = static_cast<int>(event->u.media_player_position_changed.new_position * 100);
    sink(player, PLAYER_POSITION, static_cast<uintptr_t>(position), 0);
  }
}

}  // namespace

CVlcPlayer::CVlcPlayer() {
  report = engine::BindEngine(&table);
  if (report.playback_ready) {
    const engine::EngineTable* engine = &table;
    futInstance = std::async(std::launch::async, [engine] { return engine->libvlc_new(0, nullptr); });
  }
  hMediaInfo = std::make_unique<mediainfo::Handle>();
  // The driver's OpenGL level decides between panorama and plain display;
  // a renderer on a window of its own finds it and is dropped again.
  {
    QWindow window;
    window.resize(1, 1);
    COpenglRender probe(&window);
    nGLLevel = probe.NGLMajor();
  }
}

libvlc_instance_t* CVlcPlayer::TakeInstance() {
  if (futInstance.valid()) return futInstance.get();
  return table.libvlc_new(0, nullptr);
}

CVlcPlayer::~CVlcPlayer() { Close(); }

void CVlcPlayer::ReleaseMediaPlayer() {
  if (!pMediaPlayer) return;
  // Stopping joins the video output, which runs the cleanup callback: the
  // frame context and the GL context are gone before the player is. The
  // output must not be holding a paused picture meanwhile.
  DrawEveryPictureFor(INT64_MAX);
  table.libvlc_media_player_stop(pMediaPlayer);
  table.libvlc_media_player_release(pMediaPlayer);
  pMediaPlayer = nullptr;
}

int CVlcPlayer::Open(const std::string& path, bool bImage) {
  if (!report.playback_ready) return 0;
  if (!pInstance) {
    pInstance = TakeInstance();
    if (!pInstance) {
      nState = kStateNothing;
      return 0;
    }
  }
  if (nState != kStateNothing && hVideoWnd) {
    // The owner stops and resets its controls before the new file is set up.
    SendWindowMessage(hVideoWnd->Owner(), msg::kPlayerEvent, PLAYER_END, 0);
  }
  if (bImageMode) {
    bImageMode = 0;
    if (pRender) {
      // The engine's video thread is the next user of the context.
      pRender->ReleaseGL();
    }
    if (hVideoWnd && !imgPlain.isNull()) hVideoWnd->ShowPlainImage(QImage());
    imgPlain = QImage();
    ReturnFreedMemory();
  }
  return bImage ? OpenStillImage(path) : OpenVideo(path);
}

void CVlcPlayer::CreateRenderer() {
  if (pRender) return;
  // Screen recordings encode through the conversion library, found where
  // the engine's libraries are.
  auto recorders = []() -> std::unique_ptr<IFrameRecorder> {
    SharedLibrary converter;
    converter.Load(engine::LibraryNames().convert);
    return std::unique_ptr<IFrameRecorder>(new (std::nothrow) ScreenRecordEncoder(std::move(converter)));
  };
  // What the renderer did reaches the video window as its messages.
  QObject* receiver = nullptr;
  if (hVideoWnd) receiver = hVideoWnd->Receiver() ? hVideoWnd->Receiver() : hVideoWnd->Surface();
  auto notify = [receiver](RenderEvent event, int value) {
    switch (event) {
      case RenderEvent::kFrameDrawn:
        PostWindowMessage(receiver, msg::kFrameDrawn);
        break;
      case RenderEvent::kScreenshotSaved:
        PostWindowMessage(receiver, msg::kScreenshotSaved);
        break;
      case RenderEvent::kScreenshotFailed:
        PostWindowMessage(receiver, msg::kScreenshotFailed);
        break;
      case RenderEvent::kRecordSaved:
        PostWindowMessage(receiver, msg::kRecordSaved, static_cast<uintptr_t>(static_cast<uint32_t>(value)));
        break;
    }
  };
  pRender = std::make_unique<COpenglRender>(hVideoWnd ? hVideoWnd->Surface() : nullptr,
                                            RenderHooks{notify, recorders, &WriteScreenshotFile});
}

int CVlcPlayer::OpenStillImage(const std::string& path) {
  std::printf("Open a jpg file\n");
  CreateRenderer();
  bImageMode = 1;
  if (pRender->NGLMajor() >= 2) {
    if (hVideoWnd) hVideoWnd->TakeFocus();
    pRender->BuildModels(nCameraType, nWidth, nHeight, pTableA.get(), pTableB.get());
    pRender->InitShader();
    pRender->SetMode(nStartMode);
    pRender->ClearViewInput();
    StillPicture picture;
    if (LoadStillPicture(path.c_str(), &picture) != 0) return 0;
    pRender->SetStillImage(std::move(picture));
    return 1;
  }
  if (!hVideoWnd || !hVideoWnd->AskPlainDisplay()) return 0;
  QImage image;
  if (image.load(QString::fromStdString(path))) {
    imgPlain = image;
    hVideoWnd->ShowPlainImage(imgPlain);
  }
  return 1;
}

libvlc_media_t* CVlcPlayer::NewMedia(const std::string& path, const std::string& extra_option) {
  libvlc_media_t* media = table.libvlc_media_new_path(pInstance, path.c_str());
  if (!media) return nullptr;
  if (table.libvlc_media_add_option) {
    if (!strRotation.empty()) {
      table.libvlc_media_add_option(media, ":video-filter=transform");
      table.libvlc_media_add_option(media, (":transform-type=" + strRotation).c_str());
    }
    if (!extra_option.empty()) table.libvlc_media_add_option(media, extra_option.c_str());
  }
  return media;
}

int CVlcPlayer::OpenVideo(const std::string& path) {
  if (pMedia) {
    table.libvlc_media_release(pMedia);
    pMedia = nullptr;
  }
  strRotation.clear();
  strRecordOption.clear();
  bEngineRecording = 0;
  strPath = path;
  nMediaNumber.fetch_add(1);
  pMedia = NewMedia(path, "");
  if (!pMedia) return 0;
  ReleaseMediaPlayer();
  pMediaPlayer = table.libvlc_media_player_new_from_media(pMedia);
  if (!pMediaPlayer) return 0;
  CreateRenderer();

  bPlainVideo = pRender->NGLMajor() < 2;
  if (bPlainVideo) {
    if (!hVideoWnd || !hVideoWnd->AskPlainDisplay()) return 0;
  } else {
    pRender->BuildModels(nCameraType, nWidth, nHeight, pTableA.get(), pTableB.get());
    pRender->SetMode(nStartMode);
    pRender->ClearViewInput();
  }
  ConnectMediaPlayer();
  nState = kStateOpened;
  return 1;
}

void CVlcPlayer::ConnectMediaPlayer() {
  if (bPlainVideo) {
    if (hVideoWnd && hVideoWnd->Surface())
      table.libvlc_media_player_set_xwindow(pMediaPlayer, static_cast<uint32_t>(hVideoWnd->Surface()->winId()));
  } else {
    FramePath::Connect(this);
  }
  libvlc_event_manager_t* events = table.libvlc_media_player_event_manager(pMediaPlayer);
  table.libvlc_event_attach(events, libvlc_MediaPlayerEndReached, OnEngineEvent, this);
  table.libvlc_event_attach(events, libvlc_MediaPlayerPlaying, OnEngineEvent, this);
  table.libvlc_event_attach(events, libvlc_MediaPlayerPaused, OnEngineEvent, this);
  if (bPlainVideo) table.libvlc_event_attach(events, libvlc_MediaPlayerVout, OnEngineEvent, this);
  table.libvlc_event_attach(events, libvlc_MediaPlayerPositionChanged, OnEnginePosition, this);
}

namespace {
// How long new pictures may still arrive after a pause, a seek or a frame
// step: the engine's decoding and display queue, with room for a busy machine.
constexpr int64_t kNewPictureGraceNs = 1'500'000'000;

int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void CVlcPlayer::DrawEveryPictureFor(int64_t nanoseconds) {
  nDrawEveryPictureUntil.store(nanoseconds == INT64_MAX ? INT64_MAX : SteadyNow() + nanoseconds);
  // A held paused picture is let go, and none is held while this lasts.
  if (pRender) pRender->WakeDrawing();
}

bool CVlcPlayer::MayShowNewPicture() const { return SteadyNow() < nDrawEveryPictureUntil.load(); }

void CVlcPlayer::Play() {
  if (nState == kStateNothing || !pMediaPlayer) return;
  DrawEveryPictureFor(INT64_MAX);
  table.libvlc_media_player_play(pMediaPlayer);
  nState = kStatePlaying;
  if (hVideoWnd) hVideoWnd->TakeFocus();
}

void CVlcPlayer::Pause() {
  if (nState == kStateNothing) return;
  if (pMediaPlayer) {
    DrawEveryPictureFor(kNewPictureGraceNs);
    table.libvlc_media_player_pause(pMediaPlayer);
    nState = kStatePaused;
  }
  if (hVideoWnd) hVideoWnd->TakeFocus();
}

void CVlcPlayer::Stop() {
  ResetView();
  if (nState != kStateNothing && pMediaPlayer) {
    ReleaseMediaPlayer();
    nState = kStateStopped;
    // The engine's decoder and output pools of the closed video are free
    // now, but kept by the allocator: a stopped 4K clip would hold them.
    ReturnFreedMemory();
  }
}

void CVlcPlayer::Close() {
  ReleaseMediaPlayer();
  if (pMedia) {
    table.libvlc_media_release(pMedia);
    pMedia = nullptr;
  }
  if (pInstance) {
    table.libvlc_release(pInstance);
    pInstance = nullptr;
  }
  // An instance made in advance and never used goes too.
  if (futInstance.valid()) {
    if (libvlc_instance_t* unused = futInstance.get()) table.libvlc_release(unused);
  }
  nState = kStateNothing;
  bEngineRecording = 0;
  if (pRender) {
    if (bImageMode) pRender->ReleaseGL();
    pRender.reset();
  }
  bImageMode = 0;
  pTableA.reset();
  pTableB.reset();
  if (!imgPlain.isNull()) {
    if (hVideoWnd) hVideoWnd->ShowPlainImage(QImage());
    imgPlain = QImage();
  }
}

void CVlcPlayer::SetVolume(int nVolume) {
  if (nState == kStateNothing || !pMediaPlayer) return;
  table.libvlc_audio_set_volume(pMediaPlayer, static_cast<int>(nVolume * 1.25));
}

void CVlcPlayer::SetMute(bool bMute) {
  if (nState == kStateNothing || !pMediaPlayer) return;
  table.libvlc_audio_set_mute(pMediaPlayer, bMute ? 1 : 0);
}

void CVlcPlayer::SetPosition(int nPercent) {
  if (!pMediaPlayer) return;
  // A paused picture moved by a seek is a new one to draw.
  if (nState == kStatePaused) DrawEveryPictureFor(kNewPictureGraceNs);
  table.libvlc_media_player_set_position(pMediaPlayer, static_cast<float>(nPercent) / 100.0f);
}

void CVlcPlayer::SeekTo(int64_t ms) {
  const int64_t length = GetLength();
  if (!pMediaPlayer || length <= 0) return;
  // A paused picture moved by a seek is a new one to draw.
  if (nState == kStatePaused) DrawEveryPictureFor(kNewPictureGraceNs);
  const double fraction = std::clamp(static_cast<double>(ms) / static_cast<double>(length), 0.0, 1.0);
  // Through the position: the engine table binds no time setter.
  table.libvlc_media_player_set_position(pMediaPlayer, static_cast<float>(fraction));
}

int CVlcPlayer::IsPlaying() const { return pMediaPlayer ? table.libvlc_media_player_is_playing(pMediaPlayer) : 0; }

int64_t CVlcPlayer::GetTime() const { return pMediaPlayer ? table.libvlc_media_player_get_time(pMediaPlayer) : 0; }

int64_t CVlcPlayer::GetLength() const {
  if (!pMediaPlayer || !pMedia) return 0;
  return table.libvlc_media_get_duration(pMedia);
}

void CVlcPlayer::NextFrame() {
  if (!pMediaPlayer) return;
  // Stepping pauses the engine: the stepped picture is new, the ones after
  // it are shown again.
  DrawEveryPictureFor(kNewPictureGraceNs);
  table.libvlc_media_player_next_frame(pMediaPlayer);
}

int CVlcPlayer::RestartWithOption(const std::string& option) {
  if (!pMediaPlayer || strPath.empty()) return -1;
  const int64_t length = GetLength();
  const int64_t time = GetTime();
  const bool paused = nState == kStatePaused;
  libvlc_media_t* media = NewMedia(strPath, option);
  if (!media) return -1;
  ReleaseMediaPlayer();
  table.libvlc_media_release(pMedia);
  pMedia = media;
  pMediaPlayer = table.libvlc_media_player_new_from_media(pMedia);
  if (!pMediaPlayer) {
    nState = kStateStopped;
    return -1;
  }
  ConnectMediaPlayer();
  DrawEveryPictureFor(paused ? kNewPictureGraceNs : INT64_MAX);
  table.libvlc_media_player_play(pMediaPlayer);
  if (length > 0 && time > 0)
    table.libvlc_media_player_set_position(pMediaPlayer, static_cast<float>(time) / static_cast<float>(length));
  if (paused) table.libvlc_media_player_pause(pMediaPlayer);
  return 0;
}

int CVlcPlayer::SetRotation(int nDegrees) {
  // The turn reaches the engine's own picture only; a panorama's lens
  // tables describe the unturned frame, so panoramas are not turned.
  if (!pMediaPlayer || nState == kStateNothing || !bPlainVideo) {
    std::printf("SetRotation: only a plainly shown video can be turned\n");
    return -1;
  }
  strRotation = nDegrees == 0 ? std::string() : std::to_string(nDegrees);
  return RestartWithOption(bEngineRecording ? strRecordOption : std::string());
}

int CVlcPlayer::TakeEngineSnapshot(std::string* written) {
  if (!pMediaPlayer) return -1;
  unsigned width = 200;
  unsigned height = 200;
  table.libvlc_video_get_size(pMediaPlayer, 0, &width, &height);
  const std::string folder = GetProgramFolders().snapshots;
  if (!EnsureDirectory(folder)) return -1;
  const std::string path = folder + EngineSnapshotName(CurrentUtcStamp());
  // The engine takes the snapshot from its next showing: none is held.
  if (nState == kStatePaused) DrawEveryPictureFor(kNewPictureGraceNs);
  if (table.libvlc_video_take_snapshot(pMediaPlayer, 0, path.c_str(), width, height) != 0) return -1;
  if (written) *written = path;
  return 0;
}

int CVlcPlayer::ToggleEngineRecording(std::string* written) {
  if (nState == kStateStopped || !pMediaPlayer) return -1;
  if (bEngineRecording) {
    // Restarting without the duplicating output closes the recording.
    bEngineRecording = 0;
    strRecordOption.clear();
    return RestartWithOption("");
  }
  const std::string folder = GetProgramFolders().records;
  if (!EnsureDirectory(folder)) return -1;
  const std::string path = folder + EngineFileStem(CurrentUtcStamp()) + ".mp4";
  // The path goes inside a quoted stream-output chain: a folder name that
  // could close the quote is refused rather than spliced in.
  if (path.find_first_of("'{}") != std::string::npos) return -1;
  // The stream is duplicated: one copy is shown as before, the other is
  // written as it comes from the demuxer, without re-encoding.
  strRecordOption = ":sout=#duplicate{dst=display,dst=std{access=file,mux=mp4,dst='" + path + "'}}";
  if (RestartWithOption(strRecordOption) != 0) {
    strRecordOption.clear();
    return -1;
  }
  bEngineRecording = 1;
  if (written) *written = path;
  return 0;
}

}  // namespace kuvo
