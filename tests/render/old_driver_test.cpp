// Runs with Mesa told to report OpenGL 1.4 (see gl_test_main.cpp).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWindow>

#include <vector>

#include "engine/picture_files.h"
#include "gl_test_support.h"
#include "render/opengl_render.h"

namespace kuvo {
namespace {

// The window's context reports OpenGL major version 1, below the 2 the other render tests need, so
// every later call must stay silent.
TEST(OldDriver, NothingIsCreatedOrDrawn) {
  QTemporaryDir dir;
  test::EventLog log;
  QWindow window;
  window.resize(64, 64);
  COpenglRender render(&window, RenderHooks{log.Sink(), {}, &WriteScreenshotFile});
  EXPECT_EQ(render.NGLMajor(), 1);
  render.BuildModels(0, 64, 32, nullptr, nullptr);
  render.SetMode(kModeSphere);
  // InitShader returns 1, not 0, when the context is too old, and the calls after it still run
  // without drawing.
  EXPECT_EQ(render.InitShader(), 1);
  const std::string shot = QDir(dir.path()).filePath("shot.jpg").toStdString();
  render.RequestScreenshot(shot);
  std::vector<uint8_t> frame(64 * 32 * 4, 200);
  render.SetVideoFrame(64, 32);
  render.RenderFrame(frame.data());
  // No frame-drawn or screenshot-saved event was reported.
  EXPECT_TRUE(log.Empty());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(shot)));
}

// Without a window there is no context either: the same fallback.
TEST(OldDriver, NoWindowNoDrawing) {
  COpenglRender render(nullptr);
  // A null window gives major version 0.
  EXPECT_EQ(render.NGLMajor(), 0);
  render.BuildModels(0, 64, 32, nullptr, nullptr);
  render.SetMode(kModeSphere);
  EXPECT_EQ(render.InitShader(), 1);
  // A null frame is passed; these calls only need to return.
  render.RenderFrame(nullptr);
  render.ReleaseGL();
}

}  // namespace
}  // namespace kuvo
