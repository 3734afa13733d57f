// The main window in its first form: the open flow and its messages, the
// player events, keys, and what the window shows while a dual-fisheye video
// plays (read back from the X server).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <cstdlib>

#include "calibration/lens_geometry.h"
#include "engine/vlc_player.h"
#include "render/opengl_render.h"
#include "tests/player/player_test_support.h"
#include "tools/fixtures/camera_files.h"
#include "tools/fixtures/hostile_files.h"
#include "tools/scene/equirect_scene.h"
#include "tools/scene/fisheye_render.h"
#include "tools/scene/scene_camera_files.h"
#include "ui/bars/video_control.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"
#include "ui/main/main_window.h"

namespace kuvo::test {
namespace {

// A dual-fisheye camera filming the scene standing still, so that where a
// marker shows depends only on the view.
bool WriteStillSceneVideo(const std::string& path, int width, int frames) {
  const DoubleFisheyeCameraPara para = scene::ExampleDualCamera();
  DualFisheyeGeometry g;
  if (g.Init(para, width) != 0) return false;
  const fixtures::RgbImage picture = scene::RenderDualFisheye(g, scene::MakeEquirectScene(width * 3 / 2));
  fixtures::ClipSettings clip;
  clip.width = width;
  clip.height = width / 2;
  clip.frames = frames;
  std::string error;
  const bool ok = fixtures::WriteCameraVideo(
      path, clip, [&](int, fixtures::RgbImage* frame) { frame->pixels = picture.pixels; },
      scene::DualCameraRecord(para), fixtures::Place::kMoov, "udta", &error);
  if (!ok) ADD_FAILURE() << error;
  return ok;
}

struct Blob {
  int count = 0;
  double x = 0, y = 0;
};

// Marker colours of the scene.
const QColor kFrontRed(220, 30, 30);
const QColor kBackCyan(20, 200, 210);

// Pixels close to a marker's colour.
Blob FindColour(const QImage& image, const QColor& c) {
  Blob b;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - c.red()) < 40 && std::abs(qGreen(p) - c.green()) < 40 &&
          std::abs(qBlue(p) - c.blue()) < 40) {
        ++b.count;
        b.x += x;
        b.y += y;
      }
    }
  }
  if (b.count) {
    b.x /= b.count;
    b.y /= b.count;
  }
  return b;
}

double BlackShare(const QImage& image) {
  int black = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) black += qGray(image.pixel(x, y)) < 8;
  return 4.0 * black / (image.width() * image.height());
}

class MainWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureApp();
    dir = new std::string(ScratchDir());
    ASSERT_TRUE(MakeVideo(Path("stitched.mp4"), 640, 320, 3.0));
    ASSERT_TRUE(InsertMoovBoxes(Path("stitched.mp4"), StitchedMarker()));
    ASSERT_TRUE(MakeVideo(Path("plain.mp4"), 640, 360, 1.0));
  }
  static void TearDownTestSuite() { RemoveScratchDir(dir); }
  static std::string Path(const std::string& name) { return *dir + name; }

  void SetUp() override {
    boxes.clear();
    ui::SetMessageBoxHandler([this](const QString& text, const QString&, ui::BoxButtons) {
      boxes << text;
      return int(ui::kBoxOk);
    });
    window = std::make_unique<CDevuvOvezazDlg>();
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }, 2000));
  }
  void TearDown() override {
    window.reset();
    ui::SetMessageBoxHandler({});
    ui::SetUiLanguage(ui::UiLanguage::kEnglish);
  }
  bool Playing() { return window->Player().State() == kStatePlaying && window->Player().FramesDrawn() > 3; }

  static std::string* dir;
  std::unique_ptr<CDevuvOvezazDlg> window;
  QStringList boxes;
};
std::string* MainWindowTest::dir = nullptr;

TEST_F(MainWindowTest, OpensFromTheCommandLinePlaysAndReportsTheDuration) {
  window->OpenFile(QString::fromStdString(Path("stitched.mp4")));
  ASSERT_TRUE(WaitFor([&] { return Playing(); }, 30000));
  EXPECT_TRUE(window->VideoArea()->isVisible());
  EXPECT_EQ(window->Title(), QStringLiteral("stitched.mp4"));
  ASSERT_TRUE(WaitFor([&] { return window->TotalTime() == QStringLiteral("00:00:03"); }, 5000));
  // Timer 2 follows the time; view steps follow the frames.
  EXPECT_TRUE(WaitFor([&] { return window->ShownTime() > 0 && window->CurrentPosition() > 0; }, 5000));
  EXPECT_GT(window->ViewSteps(), 3u);
  // At the end: stopped, area hidden, title and total time cleared.
  ASSERT_TRUE(WaitFor([&] { return window->Player().State() == kStateStopped; }, 10000));
  EXPECT_FALSE(window->VideoArea()->isVisible());
  EXPECT_TRUE(window->Title().isEmpty());
  EXPECT_EQ(window->TotalTime(), QStringLiteral("00:00:00"));
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

TEST_F(MainWindowTest, RefusedFileStopsThePlayingOneAndSaysSoInTheInterfaceLanguage) {
  for (const auto language : {ui::UiLanguage::kEnglish, ui::UiLanguage::kChinese}) {
    ui::SetUiLanguage(language);
    boxes.clear();
    window->OpenFile(QString::fromStdString(Path("stitched.mp4")));
    ASSERT_TRUE(WaitFor([&] { return Playing(); }, 30000));
    window->OpenFile(QString::fromStdString(Path("plain.mp4")));
    ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }, 5000));
    EXPECT_EQ(boxes.first(), language == ui::UiLanguage::kEnglish
                                 ? QStringLiteral("This file is not captured by a qualified camera!")
                                 : QString::fromUtf8("该文件不是由合法相机拍摄的！"));
    Pump(50);
    EXPECT_TRUE(window->IsRejected());
    EXPECT_EQ(window->Title(), QStringLiteral("plain.mp4"));
    EXPECT_NE(window->Player().State(), kStatePlaying);
  }
}

// Files made to hurt a reader are refused with what is wrong with them, in
// the interface language; the window is never left waiting inside a media
// library, and a failed screenshot says why.
TEST_F(MainWindowTest, DamagedFilesAndFailedScreenshotsAreNamedWithTheirReason) {
  struct Case {
    fixtures::HostileKind kind;
    const char* english;
    const char* chinese;
  } cases[] = {
      {fixtures::HostileKind::kSttsCount, "a table in it claims more entries", "声明的条目多于"},
      {fixtures::HostileKind::kNestedTracks, "tracks inside tracks", "嵌套在轨道内"},
      {fixtures::HostileKind::kManyTracks, "more than 64 tracks", "超过 64 条"},
      {fixtures::HostileKind::kLensLength, "cannot be used (result 1009)", "无法使用（结果 1009）"},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::string path = Path("hostile" + std::to_string(static_cast<int>(c.kind)) +
                                  (c.kind == fixtures::HostileKind::kLensLength ? ".jpg" : ".mp4"));
    ASSERT_TRUE(fixtures::WriteHostileFile(path, c.kind, &error)) << error;
    for (const auto language : {ui::UiLanguage::kEnglish, ui::UiLanguage::kChinese}) {
      ui::SetUiLanguage(language);
      boxes.clear();
      window->OpenFile(QString::fromStdString(path));
      ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }, 10000)) << path;
      EXPECT_TRUE(boxes.first().contains(QString::fromUtf8(language == ui::UiLanguage::kEnglish ? c.english
                                                                                               : c.chinese)))
          << boxes.first().toStdString();
      EXPECT_TRUE(window->IsRejected());
    }
  }
  ui::SetUiLanguage(ui::UiLanguage::kEnglish);

  window->OpenFile(QString::fromStdString(Path("stitched.mp4")));
  ASSERT_TRUE(WaitFor([&] { return Playing(); }, 30000));
  boxes.clear();
  window->Player().Renderer()->RequestScreenshot(Path("no-such-folder/shot.jpg"));
  ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }, 5000));
  EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("The screenshot could not be saved: ")))
      << boxes.first().toStdString();
  EXPECT_TRUE(boxes.first().contains(QStringLiteral("No such file or directory"))) << boxes.first().toStdString();
}

TEST_F(MainWindowTest, DropOpensOnlyTheFirstFileAndSpacePausesAndResumes) {
  auto* video = window->VideoArea();
  video->OnDrop({QString::fromStdString(Path("stitched.mp4")), QString::fromStdString(Path("plain.mp4")),
                 QStringLiteral("/nonexistent.mp4")});
  ASSERT_TRUE(WaitFor([&] { return Playing(); }, 30000));
  EXPECT_EQ(window->CurrentFile().toStdString(), Path("stitched.mp4"));

  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(window.get(), &space);
  ASSERT_TRUE(WaitFor([&] { return window->Player().State() == kStatePaused; }, 2000));
  QCoreApplication::sendEvent(window.get(), &space);
  ASSERT_TRUE(WaitFor([&] { return window->Player().State() == kStatePlaying; }, 2000));
  EXPECT_TRUE(boxes.isEmpty());
}

// Gestures of the video area become the main window's view requests.
TEST_F(MainWindowTest, VideoAreaGesturesReachThePlayer) {
  auto* video = window->VideoArea();
  window->OpenFile(QString::fromStdString(Path("stitched.mp4")));
  ASSERT_TRUE(WaitFor([&] { return Playing(); }, 30000));
  CVlcPlayer& player = window->Player();
  video->OnPress(QPointF(100, 100));
  video->OnMove(QPointF(90, 104), true);
  EXPECT_FLOAT_EQ(video->DragValues()[0], 50.0f);  // (last x - x) x 5
  EXPECT_FLOAT_EQ(video->DragValues()[1], 20.0f);  // (y - last y) x 5
  EXPECT_TRUE(player.Renderer()->PendingViewInput().bDrag || player.Renderer()->PendingViewInput().fDragDx == 0.0f);
  video->OnRelease(QPointF(90, 104));  // within the same millisecond or a few later
  const float fov = player.Renderer()->CurrentFov();
  video->OnWheel(120);  // forward: a smaller field of view
  Pump(30);
  EXPECT_TRUE(player.Renderer()->PendingViewInput().bZoom || player.Renderer()->CurrentFov() < fov);
  EXPECT_FLOAT_EQ(player.Renderer()->PendingViewInput().fZoomFov, fov - 10.0f);
}

// The sample's look: the stitched scene, and the FRONT marker moving the way
// a drag turns the view.
TEST_F(MainWindowTest, ReadBackShowsTheStitchedSceneAndFollowsADrag) {
  ASSERT_TRUE(WriteStillSceneVideo(Path("scene.mp4"), 960, 100));
  window->OpenFile(QString::fromStdString(Path("scene.mp4")));
  ASSERT_TRUE(WaitFor([&] { return Playing(); }, 30000));
  // "Tile" looks at the inside of the sphere with the window filled.
  PostWindowMessage(window.get(), msg::kViewMode, 0, 1);
  Pump(600);

  // The renderer reads back what it drew into the window (other windows
  // on the same X server cannot get in the way of that).
  int shot = 0;
  auto grab = [&] {
    const QString path = QString::fromStdString(Path("readback" + std::to_string(++shot) + ".png"));
    window->Player().Renderer()->RequestScreenshot(path.toStdString());
    QImage image;
    WaitFor([&] { return image.load(path); }, 5000);
    return image;
  };
  QScreen* screen = QGuiApplication::primaryScreen();
  const QImage before = grab();
  ASSERT_FALSE(before.isNull());
  const QSize area = before.size();
  if (const char* out = std::getenv("KUVO_SCREENSHOT_DIR")) {
    screen->grabWindow(0, window->x(), window->y(), window->width(), window->height())
        .save(QString::fromUtf8(out) + "/kuvo_window.png");
  }
  EXPECT_LT(BlackShare(before), 0.02) << "the view must be filled by the panorama, not black or a fisheye circle";
  // After a reset the view looks at the scene's back: BACK (cyan) in the
  // middle, FRONT behind the viewer.
  const int mid = area.width() / 2;
  const Blob back0 = FindColour(before, kBackCyan);
  ASSERT_GT(back0.count, 50) << "BACK marker not in view at the start";
  EXPECT_NEAR(back0.x, mid, area.width() * 0.05);
  EXPECT_EQ(FindColour(before, kFrontRed).count, 0);

  // Turn the view half round with one drag (yaw += dx x 60 / half diagonal).
  QWindow* surface = window->VideoArea()->Surface();
  const float halfDiagonal = 0.5f * std::hypot(float(surface->width()), float(surface->height()));
  float drag[2] = {180.0f * halfDiagonal / 60.0f, 0.0f};
  SendWindowMessage(window.get(), msg::kDrag, 0, reinterpret_cast<intptr_t>(drag));
  Pump(600);
  const QImage after = grab();
  if (const char* out = std::getenv("KUVO_SCREENSHOT_DIR")) {
    screen->grabWindow(0, window->x(), window->y(), window->width(), window->height())
        .save(QString::fromUtf8(out) + "/kuvo_window_after_drag.png");
  }
  ASSERT_FALSE(after.isNull());
  const Blob front1 = FindColour(after, kFrontRed);
  ASSERT_GT(front1.count, 50) << "FRONT marker not in view after a half turn";
  EXPECT_NEAR(front1.x, mid, area.width() * 0.05);
  EXPECT_NEAR(front1.y, back0.y, area.height() * 0.05);
  EXPECT_EQ(FindColour(after, kBackCyan).count, 0);
  EXPECT_LT(BlackShare(after), 0.02);
}

}  // namespace
}  // namespace kuvo::test
