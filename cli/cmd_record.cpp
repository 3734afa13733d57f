// kuvo-cli record: plays a file through the player and its renderer in a
// window that is never shown, and records N seconds of one view with the
// screen recorder the main window uses.
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "cli/command.h"
#include "cli/view_options.h"
#include "cli/window_commands.h"
#include "engine/video_window.h"
#include "engine/vlc_player.h"
#include "platform/messages.h"
#include "platform/safe_output.h"
#include "render/opengl_render.h"

namespace kuvo::cli {
namespace {

// The usage text comes from kRecordCommand, so the message printed by Usage and the one registered
// at the end of the file are the same line.
constexpr const char* kUsage = kRecordCommand.usage;

// Filled by Parse; input and output point into argv rather than holding copies, and the defaults
// mean a 5-second recording from the file's start that refuses an existing output.
struct RecordOptions {
  const char* input = nullptr;
  const char* output = nullptr;
  double start = 0;
  double seconds = 5;
  bool overwrite = false;
  // Starting view size and camera; ReadViewOption may replace any of them from the command line.
  ViewOptions view{1920, 960};
};

// Returns 2, the bad-arguments status, so each check in Parse can simply return its result.
int Usage(const char* why) {
  std::fprintf(stderr, "kuvo-cli record: %s\nusage: kuvo-cli %s\n", why, kUsage);
  return 2;
}

// Succeeds only when strtod consumes the whole text and the value is finite: "2.5" gives 2.5,
// while "", "2.5s", "inf" and "nan" fail and leave *out unchanged.
bool ParseNumber(const char* text, double* out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Returns 0 when parsed, else the exit status; every word is offered to ReadViewOption first,
// which may move i past a value it consumed. An option given as the last word, with no value,
// falls through to the '-' branch and is reported as incomplete.
int Parse(int argc, char** argv, RecordOptions* o) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool hasValue = i + 1 < argc;
    std::string why;
    const ViewOptionRead view = ReadViewOption(argc, argv, &i, 4096, &o->view, &why);
    if (view == ViewOptionRead::kRefused) return Usage(why.c_str());
    if (view == ViewOptionRead::kTaken) continue;
    if (!std::strcmp(arg, "--start") && hasValue) {
      if (!ParseNumber(argv[++i], &o->start) || o->start < 0) return Usage("--start needs seconds, 0 or more");
    } else if (!std::strcmp(arg, "--seconds") && hasValue) {
      // The upper bound is 24 * 3600 = 86400 s, so o.seconds * 1000 stays at most 86,400,000 and
      // fits the int that Wait takes later.
      if (!ParseNumber(argv[++i], &o->seconds) || o->seconds <= 0 || o->seconds > 24 * 3600) {
        return Usage("--seconds needs a number of seconds above 0");
      }
    } else if (!std::strcmp(arg, "--overwrite")) {
      o->overwrite = true;
    } else if (arg[0] == '-') {
      return Usage((std::string("unknown or incomplete option ") + arg).c_str());
    } else if (!o->input) {
      // The first bare word is the input and the second the output; a third is refused.
      o->input = arg;
    } else if (!o->output) {
      o->output = arg;
    } else {
      return Usage("more than an input and an output file");
    }
  }
  if (!o->input) return Usage("no input file");
  if (!o->output) return Usage("no output file");
  return 0;
}

// Receives the renderer's notifications; keeps the recording's result.
class Receiver : public QObject {
 public:
  std::optional<int> recordResult;

  // Every window message is consumed here, but only kRecordSaved is kept; until it arrives
  // recordResult stays empty, which RunRecord waits on.
  bool event(QEvent* e) override {
    if (const auto* m = AsWindowMessage(e)) {
      // The cast through int32_t keeps a negative code negative: a wParam whose low 32 bits are
      // 0xFFFFFFFF becomes -1.
      if (m->msg() == msg::kRecordSaved) recordResult = static_cast<int>(static_cast<int32_t>(m->wParam()));
      return true;
    }
    return QObject::event(e);
  }
};

// A video area that is never shown: the renderer draws into its surface.
class HiddenVideoWindow : public IVideoWindow {
 public:
  HiddenVideoWindow(int width, int height) {
    // The surface type has to be set before Qt creates the native window; the size is the view
    // size the renderer draws at.
    m_surface.setSurfaceType(QSurface::OpenGLSurface);
    m_surface.resize(width, height);
  }
  QWindow* Surface() override { return &m_surface; }
  // Receiver and Owner both hand out m_receiver, so the renderer's notifications end up in the
  // object that RunRecord reads.
  QObject* Receiver() override { return &m_receiver; }
  QObject* Owner() override { return &m_receiver; }
  void TakeFocus() override {}
  void ShowPlainImage(const QImage&) override {}
  bool AskPlainDisplay() override { return false; }
  // The elaborated name is needed because the member function Receiver hides the class of that
  // name inside this class.
  class Receiver& Messages() { return m_receiver; }

 private:
  QWindow m_surface;
  class Receiver m_receiver;
};

// Written by the player's event sink and read by the Wait predicates, hence atomic; RunRecord
// resets it before each run.
std::atomic<bool> g_ended{false};

// Polls done, letting Qt deliver posted events for up to 5 ms and then sleeping 2 ms, so messages
// such as kRecordSaved reach Receiver meanwhile. done is tested before the clock, so a condition
// that already holds returns true even with ms 0; returns false on timeout.
bool Wait(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() >= ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}

int Fail(const char* path, const std::string& why) {
  std::fprintf(stderr, "kuvo-cli record: %s: %s\n", path, why.c_str());
  return 1;
}

int RunRecord(int argc, char** argv) {
  RecordOptions o;
  if (const int status = Parse(argc, argv, &o)) return status;
  const char* x = std::getenv("DISPLAY");
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  // An empty variable counts as unset; this is checked before QGuiApplication is built, because Qt
  // cannot start without a platform.
  if (!(x && *x) && !(qpa && *qpa)) {
    std::fprintf(stderr, "kuvo-cli record: no display: drawing needs an X server with OpenGL; run it under Xvfb, "
                         "e.g. xvfb-run -a kuvo-cli record ...\n");
    return 1;
  }
  struct stat existing {};
  // lstat makes a symbolic link at the output path count as existing even when its target does
  // not.
  if (!o.overwrite && lstat(o.output, &existing) == 0) {
    return Fail(o.output, "exists already (give --overwrite to replace it)");
  }
  if (IsSameFile(o.input, o.output)) return Fail(o.output, "is the input file itself; it is not written over");
  // Qt keeps the argc reference and argv for the lifetime of the application, so both are locals
  // declared before app; the tool's own arguments are not passed, so Qt never parses them.
  int qtArgc = 1;
  char appName[] = "kuvo-cli";
  char* qtArgv[] = {appName, nullptr};
  QGuiApplication app(qtArgc, qtArgv);

  // Declared before player, so player is destroyed first and never outlives the window it draws
  // into.
  HiddenVideoWindow window(o.view.width, o.view.height);
  CVlcPlayer player;
  if (!player.PlaybackReady()) return Fail(o.input, player.BindingProblems().Describe());
  player.SetVideoWindow(&window);
  g_ended = false;
  player.SetEventSink([](CVlcPlayer*, uint32_t code, uintptr_t, intptr_t) {
    if (code == PLAYER_END) g_ended = true;
  });
  const std::string input = o.input;
  if (player.ProbeFile(false, input) != 0) return Fail(o.input, "neither a camera file nor a stitched panorama");
  if (player.Open(input, false) != 1 || !player.Renderer()) return Fail(o.input, "the player could not open it");
  COpenglRender& render = *player.Renderer();
  if (render.NGLMajor() < 2) return Fail(o.input, "the OpenGL driver does not offer OpenGL 2.0");
  player.Play();
  // Waits up to 20 s for a first frame; if playback ended, even with a frame drawn, there is
  // nothing left to record.
  if (!Wait([&] { return player.FramesDrawn() > 0 || g_ended.load(); }, 20000) || g_ended) {
    return Fail(o.input, "no picture was drawn");
  }
  const int64_t length = player.GetLength();
  if (o.start > 0) {
    const int64_t startMs = static_cast<int64_t>(o.start * 1000);
    // The --start value is in seconds and length in milliseconds: with --start 12.5, startMs is
    // 12500, which a 10000 ms file refuses; a length of 0 or less skips this check.
    if (length > 0 && startMs >= length) return Fail(o.input, "--start is past the end of the file");
    player.SeekTo(startMs);
    // Waits until playback is within 300 ms of the target; a timeout is ignored and the recording
    // starts from wherever playback is.
    Wait([&] { return std::llabs(player.GetTime() - startMs) < 300 || g_ended.load(); }, 10000);
  }
  // A negative mode means --mode was not given; the renderer's current mode then receives the
  // camera.
  const int mode = o.view.mode >= 0 ? o.view.mode : render.ShownMode();
  if (o.view.mode >= 0) player.SetViewMode(o.view.mode);
  // A frame drawn in the new mode first: entering a mode levels its camera.
  const uint64_t drawn = player.FramesDrawn();
  // Waits for two new frames (drawn 40 waits until 42), so the levelling done on entering the mode
  // happens before SetCamera and does not overwrite the requested view.
  Wait([&] { return player.FramesDrawn() > drawn + 1 || g_ended.load(); }, 5000);
  // With yaw, pitch and fov all zero, the levelled camera is kept.
  if (o.view.yaw || o.view.pitch || o.view.fov) render.SetCamera(mode, o.view.yaw, o.view.pitch, o.view.fov);

  // The current time is clamped at 0 so a negative value cannot wrap when converted to uint32_t.
  const int started = render.StartRecord(input, o.output, static_cast<uint32_t>(std::max<int64_t>(0, player.GetTime())));
  if (started != 0) {
    return Fail(o.output, "the recording did not start: " + render.RecordError() +
                              "; choose a folder you may write into, with room to spare");
  }
  QElapsedTimer clock;
  clock.start();
  const uint64_t framesBefore = player.FramesDrawn();
  // Stops after the requested seconds or at the end of playback, whichever comes first; both are
  // normal, so the result is ignored and the elapsed time is measured instead.
  Wait([&] { return g_ended.load(); }, static_cast<int>(o.seconds * 1000));
  const double seconds = clock.elapsed() / 1000.0;
  const uint64_t framesDrawn = player.FramesDrawn() - framesBefore;
  render.StopRecord();
  // The saved notification arrives only after StopRecord; Wait's event processing delivers it
  // within 5 s or not at all.
  Wait([&] { return window.Messages().recordResult.has_value(); }, 5000);
  // The statistics are read before Close.
  const ScreenRecordStats stats = render.RecordStats();
  player.Close();
  std::fprintf(stderr,
               "kuvo-cli record: %.2f s, %llu frames drawn, %llu recorded, %llu dropped, %llu failed\n", seconds,
               (unsigned long long)framesDrawn, (unsigned long long)stats.nEncoded,
               (unsigned long long)stats.nDropped, (unsigned long long)stats.nFailed);
  // With no kRecordSaved the result is -1, so a missing message also fails, as does a reported
  // success with no file on disk.
  const int result = window.Messages().recordResult.value_or(-1);
  if (result != 0 || !QFileInfo::exists(QString::fromUtf8(o.output))) {
    const std::string why = render.RecordError();
    return Fail(o.output, "the recording was not written: " + (why.empty() ? "no result came back" : why));
  }
  // Only the output path goes to stdout; everything else goes to stderr, so a script can capture
  // the name.
  std::printf("%s\n", o.output);
  return 0;
}

// Runs during static initialization and adds the command to the table before main parses anything.
const bool registered = RegisterCommand({kRecordCommand.name, kUsage, kRecordCommand.summary, &RunRecord});

}  // namespace
}  // namespace kuvo::cli
