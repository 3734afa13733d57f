// kuvo-cli view: one still of any view mode, drawn by the player's renderer
// into an off-screen window and written as a picture.
#include <sys/stat.h>

#include <QGuiApplication>
#include <QImageReader>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "calibration/file_acceptance.h"
#include "calibration/lens_uv_builders.h"
#include "engine/camera_probe_task.h"
#include "calibration/spherical_metadata.h"
#include "cli/command.h"
#include "cli/first_video_frame.h"
#include "cli/view_options.h"
#include "cli/window_commands.h"
#include "engine/picture_files.h"
#include "platform/safe_output.h"
#include "render/opengl_render.h"

namespace kuvo::cli {
namespace {

constexpr const char* kUsage = kViewCommand.usage;

struct Options {
  const char* input = nullptr;
  const char* output = nullptr;
  bool overwrite = false;
  double seconds = 0;  // --time: which picture of a video
  ViewOptions view{1280, 720};
};

int Usage(const char* why) {
  std::fprintf(stderr, "kuvo-cli view: %s\nusage: kuvo-cli %s\n", why, kUsage);
  return 2;
}

// Returns 0 when parsed, else the exit status.
int Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const bool hasValue = i + 1 < argc;
    std::string why;
    const ViewOptionRead view = ReadViewOption(argc, argv, &i, 8192, &o->view, &why);
    if (view == ViewOptionRead::kRefused) return Usage(why.c_str());
    if (view == ViewOptionRead::kTaken) continue;
    if (!std::strcmp(arg, "-o") && hasValue) {
      o->output = argv[++i];
    } else if (!std::strcmp(arg, "--overwrite")) {
      o->overwrite = true;
    } else if (!std::strcmp(arg, "--time") && hasValue) {
      char* end = nullptr;
      o->seconds = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end || !std::isfinite(o->seconds) || o->seconds < 0) {
        return Usage("--time needs a number of seconds");
      }
    } else if (arg[0] == '-') {
      return Usage((std::string("unknown or incomplete option ") + arg).c_str());
    } else if (!o->input) {
      o->input = arg;
    } else {
      return Usage("more than one input file");
    }
  }
  if (!o->input) return Usage("no input file");
  if (!o->output) return Usage("no output file (-o)");
  if (o->view.mode < 0) return Usage("no view mode (--mode)");
  return 0;
}

// What the player would open: the picture, its camera type and tables.
struct Source {
  bool photo = false;
  BgraFrame video;
  int width = 0;
  int height = 0;
  int cameraType = 0;
  ViewModeSet modes = ViewModeSet::kNone;
  std::vector<float> tableA = std::vector<float>(kDualTableFloats, 0.0f);
  std::vector<float> tableB = std::vector<float>(kDualTableFloats, 0.0f);
};

int Fail(const char* path, const std::string& why) {
  std::fprintf(stderr, "kuvo-cli view: %s: %s\n", path, why.c_str());
  return 1;
}

int OpenSource(const char* path, double seconds, Source* s) {
  // Photo or video by the one rule the player and the converter follow.
  s->photo = IsStillImagePath(path);
  // The player's own decision, tables included, before any decoder sees
  // the file: view shows what the window would and refuses what it refuses.
  CameraProbe probe;
  const int decided = ProbeCameraFileWithin(s->photo, path, s->tableA.data(), s->tableB.data(), &probe);
  if (decided == kProbeTimedOut) {
    Fail(path, "could not be examined within " + std::to_string(kProbeTimeLimit.count() / 1000) + " seconds");
    std::fflush(nullptr);
    std::_Exit(1);  // the examination still runs inside a media library; it ends with us
  }
  if (decided != 0) return Fail(path, DescribeRefusal(probe));
  if (probe.modes == ViewModeSet::kNone) return Fail(path, "the frame is not twice as wide as high, so no view mode fits it");
  s->modes = probe.modes;
  s->cameraType = probe.nCameraType;
  if (s->photo) {
    const QSize size = QImageReader(QString::fromUtf8(path)).size();
    s->width = size.width();
    s->height = size.height();
  } else {
    std::string error;
    if (!DecodeVideoFrameAt(path, seconds, &s->video, &error)) return Fail(path, error);
    s->width = s->video.width;
    s->height = s->video.height;
  }
  if (s->width <= 0 || s->height <= 0) return Fail(path, "the picture has no size");
  return 0;
}

bool HaveDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;  // the caller chose one
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

int RunView(int argc, char** argv) {
  Options o;
  if (const int status = Parse(argc, argv, &o)) return status;
  if (!HaveDisplay()) {
    std::fprintf(stderr,
                 "kuvo-cli view: no display: drawing needs an X server with OpenGL; without a screen, "
                 "run it under Xvfb, e.g. xvfb-run -a kuvo-cli view ...\n");
    return 1;
  }
  int qtArgc = 1;
  char appName[] = "kuvo-cli";
  char* qtArgv[] = {appName, nullptr};
  QGuiApplication app(qtArgc, qtArgv);

  Source source;
  if (const int status = OpenSource(o.input, o.seconds, &source)) return status;
  if (!ModeInSet(source.modes, o.view.mode)) {
    return Fail(o.input, source.modes == ViewModeSet::kFisheye
                             ? "a single-fisheye file shows the halfball, indome and layer modes"
                             : "a panorama shows the sphere, tile and planet modes");
  }
  // Refused before any drawing; the write itself refuses a file that takes
  // the name meanwhile.
  struct stat existing {};
  if (!o.overwrite && lstat(o.output, &existing) == 0) {
    return Fail(o.output, "exists already (give --overwrite to replace it)");
  }
  if (IsSameFile(o.input, o.output)) return Fail(o.output, "is the input file itself; it is not written over");

  QWindow window;
  window.resize(o.view.width, o.view.height);
  COpenglRender render(&window, RenderHooks{{}, {}, &WriteScreenshotFile});
  if (render.NGLMajor() < 2) return Fail(o.input, "the OpenGL driver does not offer OpenGL 2.0");
  render.BuildModels(source.cameraType, source.width, source.height, source.tableA.data(),
                     source.tableB.data());
  render.SetMode(o.view.mode);
  const int init = render.InitShader();
  if (init != 0) {
    return Fail(o.input, "the renderer could not start (" + CodeText(init, DescribeInitShaderResult(init)) + ")");
  }
  if (source.photo) {
    StillPicture picture;
    const int loaded = LoadStillPicture(o.input, &picture);
    if (loaded != 0) {
      return Fail(o.input, "the picture did not load (" + CodeText(loaded, DescribeStillPictureResult(loaded)) + ")");
    }
    render.SetStillImage(std::move(picture));
  } else {
    render.SetVideoFrame(source.width, source.height);
  }
  const void* pixels = source.photo ? nullptr : source.video.pixels.data();
  // The first frame enters the mode (which may level its camera); the view
  // asked for is set after it and drawn by the second.
  render.RenderFrame(pixels);
  render.SetCamera(o.view.mode, o.view.yaw, o.view.pitch, o.view.fov);
  render.RequestScreenshot(o.output, o.overwrite);
  render.RenderFrame(pixels);
  render.ReleaseGL();
  std::string error = render.ScreenshotError();
  if (error.empty() && lstat(o.output, &existing) != 0) error = std::string(o.output) + ": no picture was drawn";
  if (!error.empty()) {
    std::fprintf(stderr, "kuvo-cli view: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: %dx%d\n", o.output, o.view.width, o.view.height);
  return 0;
}

const bool registered = RegisterCommand({kViewCommand.name, kUsage, kViewCommand.summary, &RunView});

}  // namespace
}  // namespace kuvo::cli
