#include "render/opengl_render.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/picture_files.h"
#include "gl_test_support.h"

namespace kuvo {
namespace {

using namespace kuvo::test;

class OpenglRenderTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // A window of the given size with a renderer that reports to `log`.
  // `shown`: the window is on screen (made for raster drawing) before the
  // renderer takes it, so frames are also presented.
  void Open(int w, int h, bool shown = false) {
    window = std::make_unique<QWindow>();
    window->resize(w, h);
    if (shown) {
      window->show();
      for (int i = 0; i < 400 && !window->isExposed(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_TRUE(window->isExposed());
    }
    render = std::make_unique<COpenglRender>(window.get(), RenderHooks{log.Sink(), {}, &WriteScreenshotFile});
    ASSERT_GE(render->NGLMajor(), 2) << "these tests need OpenGL 2.0 (Mesa)";
  }

  std::string Path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }

  // Draws one frame with a screenshot request and returns the picture.
  QImage Shot(const std::function<void()>& draw, const char* name = "shot.png") {
    render->RequestScreenshot(Path(name), true);  // a scratch name, drawn again
    draw();
    return QImage(QString::fromStdString(Path(name)));
  }

  void DrawVideo(const Frame& frame) {
    render->SetVideoFrame(frame.width, frame.height);
    render->RenderFrame(frame.bgra.data());
  }

  // Compares the picture with the pattern wherever it shows the surface;
  // returns the number of compared pixels.
  int Compare(const QImage& image, const Camera& cam, const SurfaceHit& hit, int tolerance,
              const std::function<bool(const Vec3&)>& onlyWhere = nullptr) {
    int compared = 0;
    int worst = 0;
    VisitShownPoints(image, cam, hit, [&](int x, int y, const Vec3& p) {
      if (onlyWhere && !onlyWhere(p)) return;
      const int diff = MaxDifference(PixelAt(image, x, y), PatternColour(p));
      worst = std::max(worst, diff);
      EXPECT_LE(diff, tolerance) << "pixel " << x << "," << y << " shows point " << p[0] << " " << p[1]
                                 << " " << p[2];
      ++compared;
    });
    std::printf("compared %d pixels, worst difference %d\n", compared, worst);
    return compared;
  }

  QTemporaryDir dir;
  EventLog log;
  std::unique_ptr<QWindow> window;
  std::unique_ptr<COpenglRender> render;
};

TEST_F(OpenglRenderTest, EquirectangularFrameOnTheSphereShowsEachDirection) {
  ASSERT_NO_FATAL_FAILURE(Open(320, 200));
  render->BuildModels(0, 512, 256, nullptr, nullptr);
  render->SetMode(kModeSphere);
  const Frame frame = EquirectangularFrame(512, 256);
  struct View {
    float yaw, pitch, fov;
  };
  for (const View v : {View{90, 0, 100}, View{200, 30, 120}, View{10, -60, 90}}) {
    SCOPED_TRACE(testing::Message() << "yaw " << v.yaw << " pitch " << v.pitch);
    render->SetCamera(kModeSphere, v.yaw, v.pitch, v.fov);
    // The video path runs on a thread of its own, as the engine's does.
    QImage image;
    std::thread drawer([&] {
      ASSERT_EQ(render->InitShader(), 0);
      EXPECT_FALSE(render->UsesBlendingShader());
      DrawVideo(frame);
      render->RequestScreenshot(Path("sphere.png"), true);
      DrawVideo(frame);
      render->ReleaseGL();
    });
    drawer.join();
    image.load(QString::fromStdString(Path("sphere.png")));
    ASSERT_EQ(image.size(), QSize(320, 200));
    const Camera cam{v.yaw, v.pitch, v.fov, -1.3, 0, -60, 320, 320, 200};
    EXPECT_GT(Compare(image, cam, SphereHit(0.9), 5), 300);
  }
  EXPECT_EQ(log.Count(RenderEvent::kScreenshotSaved), 3);
  EXPECT_EQ(log.Count(RenderEvent::kFrameDrawn), 6);
}

TEST_F(OpenglRenderTest, DualFisheyeFrameBlendsWithoutASeam) {
  ASSERT_NO_FATAL_FAILURE(Open(240, 240));
  const DualFisheye dual = MakeDualFisheye(256);
  render->BuildModels(kCameraDualFisheye, 512, 256, dual.tableA.data(), dual.tableB.data());
  render->SetMode(kModeSphere);
  ASSERT_EQ(render->InitShader(), 0);
  EXPECT_TRUE(render->UsesBlendingShader());
  // Looking across the seam (yaw 0 turns the seam circle x = 0 to face the
  // eye), then at each lens.
  for (float yaw : {0.0f, 180.0f, 90.0f, 270.0f}) {
    SCOPED_TRACE(testing::Message() << "yaw " << yaw);
    render->SetCamera(kModeSphere, yaw, 20, 100);
    const QImage image = Shot([&] { DrawVideo(dual.frame); });
    const Camera cam{yaw, 20, 100, -1.3, 0, 0, 240, 240, 240};
    EXPECT_GT(Compare(image, cam, SphereHit(1.0), 5), 300);
    if (yaw == 0.0f || yaw == 180.0f) {
      // Inside the blend band both lenses contribute; the pattern must still hold.
      const int inBand = Compare(image, cam, SphereHit(1.0), 5,
                                 [](const Vec3& p) { return std::abs(p[0]) < 0.055; });
      EXPECT_GT(inBand, 20);
    }
  }
  render->ReleaseGL();
}

TEST_F(OpenglRenderTest, SingleFisheyeCapViews) {
  ASSERT_NO_FATAL_FAILURE(Open(256, 192));
  const SingleFisheye single = MakeSingleFisheye(320, 240);
  render->BuildModels(kCameraSingleFisheye, 320, 240, single.table.data(), nullptr);
  ASSERT_EQ(render->InitShader(), 0);
  EXPECT_FALSE(render->UsesBlendingShader());
  const SurfaceHit capHit = CapHit(94);

  // Halfball: default pitch 90 looks down the lens axis.
  render->SetMode(kModeHalfball);
  render->SetCamera(kModeHalfball, 30, 90, 110);
  QImage image = Shot([&] { DrawVideo(single.frame); });
  EXPECT_GT(Compare(image, {30, 90, 110, -1.3, 0, -32, 256, 256, 192}, capHit, 5), 300);

  // Indome: a double-height picture of which the window shows the upper half.
  // Entering the mode levels the dome's pitch, so the camera is set after.
  render->SetMode(kModeIndome);
  DrawVideo(single.frame);
  render->SetCamera(kModeIndome, 40, 30, 70);
  image = Shot([&] { DrawVideo(single.frame); });
  EXPECT_GT(Compare(image, {40, 30, 70, -1.3, 0, -192, 256, 384, 192}, capHit, 5), 200);

  // Layer: two strips in the plane z = 0 showing rings 18..96 degrees.
  render->SetMode(kModeLayer);
  image = Shot([&] { DrawVideo(single.frame); });
  // The layer's pitch is 180 and its yaw lives in its table.
  EXPECT_GT(Compare(image, {0, 180, 85, -1.0, 0, -32, 256, 256, 192}, LayerHit, 5), 200);
  render->ReleaseGL();
}

TEST_F(OpenglRenderTest, StillImageScreenshotAndViewport) {
  ASSERT_NO_FATAL_FAILURE(Open(1280, 720, true));
  const Frame frame = EquirectangularFrame(256, 128);
  QImage source(frame.bgra.data(), frame.width, frame.height, QImage::Format_RGB32);
  const std::string photo = Path("photo.png");
  ASSERT_TRUE(source.save(QString::fromStdString(photo)));

  render->BuildModels(0, 256, 128, nullptr, nullptr);
  render->SetMode(kModeSphere);
  StillPicture picture;
  EXPECT_EQ(LoadStillPicture(nullptr, &picture), -1);
  EXPECT_EQ(LoadStillPicture(Path("missing.png").c_str(), &picture), -2);
  ASSERT_EQ(LoadStillPicture(photo.c_str(), &picture), 0);
  render->SetStillImage(std::move(picture));
  // Requested before anything is drawn: served after the next frame.
  render->RequestScreenshot(Path("ScreenShot.jpg"));
  EXPECT_EQ(log.Count(RenderEvent::kScreenshotSaved), 0);
  ASSERT_EQ(render->InitShader(), 0);
  render->RenderFrame(nullptr);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, -280, 1280, 1280}));
  EXPECT_EQ(log.Count(RenderEvent::kScreenshotSaved), 1);
  EXPECT_EQ(log.Count(RenderEvent::kFrameDrawn), 1);
  QImage shot(QString::fromStdString(Path("ScreenShot.jpg")), "JPG");
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(shot.size(), QSize(1280, 720));
  const Camera cam{90, 0, 126, -1.3, 0, -280, 1280, 1280, 720};
  // JPEG: a looser tolerance; the centre shows the sphere, not black.
  EXPECT_GT(Compare(shot.convertToFormat(QImage::Format_RGB32), cam, SphereHit(0.9), 14), 1000);
  EXPECT_GT(MaxDifference(PixelAt(shot, 640, 360), {0, 0, 0}), 60);
  // The request is served once.
  render->RenderFrame(nullptr);
  EXPECT_EQ(log.Count(RenderEvent::kScreenshotSaved), 1);

  // A still view that stands still is not drawn again; a drag, a screenshot
  // request or a new window size draw once more.
  EXPECT_FALSE(render->RedrawStillIfMoved());
  ViewRequests requests;
  requests.fDragDx = 40.0f;
  requests.bDrag = true;
  render->ApplyViewInput(requests, 1468.0f);
  EXPECT_TRUE(render->RedrawStillIfMoved());
  EXPECT_FALSE(render->RedrawStillIfMoved());
  render->RequestScreenshot(Path("again.png"));
  EXPECT_TRUE(render->RedrawStillIfMoved());
  EXPECT_FALSE(render->RedrawStillIfMoved());

  // A link in the file's place is not written through, a folder that does
  // not exist is not made: no "saved" notice for either.
  const int saved = log.Count(RenderEvent::kScreenshotSaved);
  ASSERT_TRUE(QFile::link(QString::fromStdString(Path("photo.png")), QString::fromStdString(Path("link.jpg"))));
  const QByteArray before = [&] {
    QFile f(QString::fromStdString(photo));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  render->RequestScreenshot(Path("link.jpg"));
  render->RenderFrame(nullptr);
  render->RequestScreenshot(Path("no/such/folder/ScreenShot.jpg"));
  render->RenderFrame(nullptr);
  EXPECT_EQ(log.Count(RenderEvent::kScreenshotSaved), saved);
  QFile after(QString::fromStdString(photo));
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
  render->ReleaseGL();
}

TEST_F(OpenglRenderTest, ShaderProgramFollowsTheCameraType) {
  ASSERT_NO_FATAL_FAILURE(Open(64, 64));
  const DualFisheye dual = MakeDualFisheye(64);
  render->BuildModels(kCameraDualFisheye, 128, 64, dual.tableA.data(), dual.tableB.data());
  testing::internal::CaptureStdout();
  ASSERT_EQ(render->InitShader(), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Status: Using GL "), std::string::npos) << out;
  EXPECT_NE(out.find("Status: Using GLEW "), std::string::npos) << out;
  EXPECT_TRUE(render->UsesBlendingShader());
  EXPECT_EQ(render->InitShader(), 0);  // already initialised
  render->ReleaseGL();
  render->BuildModels(0, 128, 64, nullptr, nullptr);
  ASSERT_EQ(render->InitShader(), 0);
  EXPECT_FALSE(render->UsesBlendingShader());
  render->ReleaseGL();
}

// The window on screen is resized after the renderer took it: frames are
// drawn and read back at the new size.
TEST_F(OpenglRenderTest, FollowsTheWindowSize) {
  ASSERT_NO_FATAL_FAILURE(Open(64, 48, true));
  render->BuildModels(0, 128, 64, nullptr, nullptr);
  render->SetMode(kModeSphere);
  ASSERT_EQ(render->InitShader(), 0);
  const Frame frame = EquirectangularFrame(128, 64);
  DrawVideo(frame);
  // The X server confirms the new size asynchronously, with a resize event.
  struct ResizeSeen : QObject {
    bool seen = false;
    bool eventFilter(QObject*, QEvent* e) override {
      seen = seen || e->type() == QEvent::Resize;
      return false;
    }
  } resized;
  window->installEventFilter(&resized);
  window->resize(200, 100);
  for (int i = 0; i < 400 && !resized.seen; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  window->removeEventFilter(&resized);
  const QImage image = Shot([&] { DrawVideo(frame); });
  ASSERT_EQ(image.size(), QSize(200, 100));
  const Camera cam{90, 0, 126, -1.3, 0, -50, 200, 200, 100};
  EXPECT_GT(Compare(image, cam, SphereHit(0.9), 5), 150);
  render->ReleaseGL();
}

// The user-interface thread changes mode, direction and view and asks for
// screenshots while the video thread draws.
TEST_F(OpenglRenderTest, ControlsFromAnotherThreadWhileDrawing) {
  ASSERT_NO_FATAL_FAILURE(Open(160, 120));
  const DualFisheye dual = MakeDualFisheye(64);
  render->BuildModels(kCameraDualFisheye, 128, 64, dual.tableA.data(), dual.tableB.data());
  render->SetMode(kModeSphere);
  std::atomic<bool> drawing{true};
  std::thread drawer([&] {
    ASSERT_EQ(render->InitShader(), 0);
    render->SetVideoFrame(128, 64);
    while (drawing.load()) render->RenderFrame(dual.frame.bgra.data());
    render->ReleaseGL();
  });
  ViewRequests requests;
  for (int i = 0; i < 60; ++i) {
    render->SetMode(i % 6);
    render->SetUpsideDown(i % 4 < 2);
    requests.bDrag = true;
    requests.fDragDx = 40;
    requests.bZoom = true;
    requests.fZoomFov = render->CurrentFov() - 10;
    render->ApplyViewInput(requests, 200);
    if (i % 10 == 0) render->RequestScreenshot(Path(("shot" + std::to_string(i / 10) + ".png").c_str()));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The last request is served by a later frame.
  const QString last = QString::fromStdString(Path("shot5.png"));
  for (int i = 0; i < 1000 && !QFileInfo::exists(last); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  drawing.store(false);
  drawer.join();
  EXPECT_GT(log.Count(RenderEvent::kFrameDrawn), 0);
  EXPECT_GE(log.Count(RenderEvent::kScreenshotSaved), 1);
  EXPECT_EQ(QImage(last).size(), QSize(160, 120));
}

}  // namespace
}  // namespace kuvo
