// A driver without OpenGL 2.0 (Mesa told to report 1.4): the player asks
// whether to play plainly, and the engine or the video area shows the
// picture without the panorama.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/vlc_player.h"
#include "tests/player/player_test_support.h"
#include "ui/bars/video_control.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"
#include "ui/main/main_window.h"

namespace kuvo::test {
namespace {

class FallbackTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the GL override is in place before EnsureApp and before any
  // window exists.
  static void SetUpTestSuite() {
    // Before the first context of the process.
    setenv("MESA_GL_VERSION_OVERRIDE", "1.4", 1);
    EnsureApp();
    // dir is static and heap-held so every test shares one scratch folder, which TearDownTestSuite
    // removes.
    dir = new std::string(ScratchDir());
    ASSERT_TRUE(MakeVideo(Path("stitched.mp4"), 640, 320, 3.0));
    // The moov marker and the XMP packet mark both files as stitched panoramas, which is what
    // makes the player ask its question on open.
    ASSERT_TRUE(InsertMoovBoxes(Path("stitched.mp4"), StitchedMarker()));
    ASSERT_TRUE(MakeJpeg(Path("stitched.jpg"), 800, 400, {StitchedXmp()}));
  }
  static void TearDownTestSuite() { RemoveScratchDir(dir); }
  static std::string Path(const std::string& name) { return *dir + name; }

  void SetUp() override {
    // Every box's text is recorded in order. Only the OK/Cancel question gets the test's chosen
    // answer; other boxes are answered OK.
    ui::SetMessageBoxHandler([this](const QString& text, const QString&, ui::BoxButtons buttons) {
      asked << text;
      return buttons == ui::BoxButtons::kOkCancel ? answer : int(ui::kBoxOk);
    });
    window = std::make_unique<CDevuvOvezazDlg>();
    window->show();
  }
  void TearDown() override {
    window.reset();
    ui::SetMessageBoxHandler({});
  }

  static std::string* dir;
  std::unique_ptr<CDevuvOvezazDlg> window;
  QStringList asked;
  // Defaults to OK, so a test accepts plain playback unless it sets Cancel before opening a file.
  int answer = ui::kBoxOk;
};
std::string* FallbackTest::dir = nullptr;

const QString kQuestion = QStringLiteral(
    "The driver of Video Card does not support OpenGL2.0. Do you want to play as non-panoramic video?");

TEST_F(FallbackTest, DecliningPlainPlaybackReportsThatOpenGl2IsRequired) {
  // The 1.4 override shows up as GL level 1.
  EXPECT_EQ(window->Player().GLLevel(), 1);
  answer = ui::kBoxCancel;
  window->OpenFile(QString::fromStdString(Path("stitched.mp4")));
  // Two boxes are expected: the question, then the notice that follows Cancel.
  ASSERT_TRUE(WaitFor([&] { return asked.size() >= 2; }, 5000));
  EXPECT_EQ(asked[0], kQuestion);
  EXPECT_EQ(asked[1], QStringLiteral("OpenGL2.0 is required. Please upgrade the driver of video card!"));
  EXPECT_NE(window->Player().State(), kStatePlaying);
}

TEST_F(FallbackTest, AcceptingPlaysTheVideoThroughTheEngineItself) {
  window->OpenFile(QString::fromStdString(Path("stitched.mp4")));
  // A total of 00:00:03 means the 3.0-second clip was opened and its length reported.
  ASSERT_TRUE(WaitFor([&] { return window->TotalTime() == QStringLiteral("00:00:03"); }, 10000));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0], kQuestion);
  EXPECT_EQ(window->Player().State(), kStatePlaying);
  EXPECT_TRUE(WaitFor([&] { return window->Player().GetTime() > 500; }, 5000));
  // No picture went through the renderer.
  EXPECT_EQ(window->Player().FramesDrawn(), 0u);

  // The plainly shown picture can be turned by the engine's own filter.
  EXPECT_EQ(window->Player().SetRotation(90), 0);
  // Playback keeps running past one second with the rotation applied.
  EXPECT_TRUE(WaitFor([&] { return window->Player().IsPlaying() && window->Player().GetTime() > 1000; }, 5000));
  EXPECT_EQ(window->Player().SetRotation(0), 0);
}

TEST_F(FallbackTest, AcceptingShowsAStillImageStretchedInTheVideoArea) {
  window->OpenFile(QString::fromStdString(Path("stitched.jpg")));
  // A still image has no player state to wait on, so the test waits for the video area to hold an
  // image.
  ASSERT_TRUE(WaitFor([&] { return !window->VideoArea()->PlainImage().isNull(); }, 5000));
  EXPECT_EQ(asked.size(), 1);
  // The held image keeps the JPEG's own 800 by 400 size.
  EXPECT_EQ(window->VideoArea()->PlainImage().size(), QSize(800, 400));
  EXPECT_TRUE(window->VideoArea()->isVisible());
}

}  // namespace
}  // namespace kuvo::test
