// Per-frame cost of the video path: upload one 3840 x 1920 BGRA frame into
// the texture and draw it into a 1024 x 512 window (mode 0), as the display
// callback does, on whatever GL the machine has (Mesa's software renderer
// here). Reports the upload's share of the frame, timed separately on the
// same context.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <QGuiApplication>
#include <QWindow>

#include <chrono>
#include <memory>

#include "render/opengl_render.h"
#include "tests/render/gl_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrameH = 1920;

struct Source {
  const char* name;
  int cameraType;
  kuvo::test::Frame frame;
  std::vector<float> tableA, tableB;
};

const Source& DualSource() {
  static const Source s = [] {
    kuvo::test::DualFisheye d = kuvo::test::MakeDualFisheye(kFrameH);
    return Source{"dual fisheye", kuvo::kCameraDualFisheye, std::move(d.frame), std::move(d.tableA),
                  std::move(d.tableB)};
  }();
  return s;
}

const Source& PanoramaSource() {
  static const Source s{"panorama", 0, kuvo::test::EquirectangularFrame(2 * kFrameH, kFrameH), {}, {}};
  return s;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Sub-image upload alone, into a texture of the same size, finished.
double UploadSeconds(const kuvo::test::Frame& frame, int repeats) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.width, frame.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
               frame.bgra.data());
  glFinish();
  const auto start = Clock::now();
  for (int i = 0; i < repeats; ++i) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_BGRA, GL_UNSIGNED_BYTE,
                    frame.bgra.data());
    glFinish();
  }
  const double seconds = Seconds(Clock::now() - start) / repeats;
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &texture);
  return seconds;
}

void UploadAndDraw(benchmark::State& state, const Source& (*source)()) {
  const Source& s = source();
  QWindow window;
  window.resize(1024, 512);
  window.show();
  for (int i = 0; i < 50 && !window.isExposed(); ++i) QGuiApplication::processEvents();
  kuvo::COpenglRender render(&window);
  if (render.NGLMajor() < 2) {
    state.SkipWithError("no OpenGL 2.0");
    return;
  }
  render.BuildModels(s.cameraType, s.frame.width, s.frame.height, s.tableA.empty() ? nullptr : s.tableA.data(),
                     s.tableB.empty() ? nullptr : s.tableB.data());
  render.SetMode(kuvo::kModeSphere);
  render.InitShader();
  render.SetVideoFrame(s.frame.width, s.frame.height);
  render.RenderFrame(s.frame.bgra.data());  // defines the texture

  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    render.RenderFrame(s.frame.bgra.data());
    const double seconds = Seconds(Clock::now() - start);
    state.SetIterationTime(seconds);
    total += seconds;
    QGuiApplication::processEvents();  // the posted frame notifications
  }
  const double perFrame = total / static_cast<double>(state.iterations());
  const double upload = UploadSeconds(s.frame, 10);
  state.counters["frame_ms"] = perFrame * 1e3;
  state.counters["upload_ms"] = upload * 1e3;
  state.counters["upload_share"] = upload / perFrame;
  state.counters["fps"] = 1.0 / perFrame;
  state.SetLabel(s.name);
  render.ReleaseGL();
}

BENCHMARK_CAPTURE(UploadAndDraw, dual_fisheye, DualSource)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(UploadAndDraw, panorama, PanoramaSource)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
