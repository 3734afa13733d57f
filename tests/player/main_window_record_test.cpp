// Screen recording driven through the floating panel's Record button: a camera clip of the sample's
// scene plays, the view is dragged, Record is pressed twice three seconds
// apart; the file lands in the output folder, is told in the "saved" box,
// and plays with the view turning.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdlib>
#include <string>

#include "engine/vlc_player.h"
#include "tests/convert/media_probe.h"
#include "tests/player/player_test_support.h"
#include "tools/scene/scene_camera_files.h"
#include "ui/bars/float_dlg.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"
#include "ui/main/main_window.h"

namespace kuvo::test {
namespace {

class MainWindowRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    dir = ScratchDir();
    // The output folder is the default one under $HOME.
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "config").c_str(), 1);
    ui::SetUiLanguage(ui::UiLanguage::kEnglish);
    ui::SetMessageBoxHandler([this](const QString& text, const QString& caption, ui::BoxButtons) {
      boxes << text;
      captions << caption;
      return int(ui::kBoxOk);
    });
    window = std::make_unique<CDevuvOvezazDlg>();
    window->resize(960, 600);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->isVisible(); }, 2000));
  }
  void TearDown() override {
    window.reset();
    ui::SetMessageBoxHandler({});
    std::string* owned = new std::string(dir);
    RemoveScratchDir(owned);
  }
  std::string OutputFolder() const { return dir + "Kuvo Player/"; }

  std::string dir;
  std::unique_ptr<CDevuvOvezazDlg> window;
  QStringList boxes, captions;
};

TEST_F(MainWindowRecordTest, RecordTwiceWhileDraggingWritesAFileThatTurns) {
  // The bundled sample's look, long enough that a loaded machine still
  // records three seconds of it.
  fixtures::ClipSettings clip;
  clip.width = 960;
  clip.height = 480;
  clip.frames = 25 * 10;
  std::string error;
  const std::string path = dir + "camera.mp4";
  ASSERT_TRUE(scene::WriteDualFisheyeVideo(path, scene::ExampleDualCamera(), clip, &error)) << error;
  window->OpenFile(QString::fromStdString(path));
  ASSERT_TRUE(WaitFor([&] { return window->Player().State() == kStatePlaying && window->Player().FramesDrawn() > 2; },
                      30000));
  // "Tile" looks at the inside of the sphere with the window filled, so a
  // turn of the view changes the whole picture.
  PostWindowMessage(window.get(), msg::kViewMode, 0, 1);
  Pump(300);
  // The panel's Record button, as the user presses it.
  CButtonEx* record = window->FloatPanel()->Button(kPanelRecord);
  record->click();
  ASSERT_TRUE(WaitFor([&] { return window->IsScreenRecording(); }, 5000));
  EXPECT_TRUE(window->FloatPanel()->IsRecording());
  // A second press within three seconds is ignored.
  record->click();
  Pump(200);
  EXPECT_TRUE(window->IsScreenRecording());
  // Drag the view to the side, a little at each step, for three seconds or
  // until the sample ends (its end stops the recording too).
  static const float kDrag[2] = {150.0f, 0.0f};
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 3100 && window->IsScreenRecording()) {
    PostWindowMessage(window.get(), msg::kDrag, 0, reinterpret_cast<intptr_t>(kDrag));
    Pump(50);
  }
  record->click();
  ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }, 20000));
  EXPECT_FALSE(window->IsScreenRecording());
  EXPECT_FALSE(window->FloatPanel()->IsRecording());

  // One file, named after the time, reported with its full path.
  const QStringList files = QDir(QString::fromStdString(OutputFolder())).entryList({"ScreenRecord_*.mp4"});
  ASSERT_EQ(files.size(), 1) << files.join(",").toStdString();
  const std::string recording = OutputFolder() + files[0].toStdString();
  EXPECT_EQ(boxes[0], QStringLiteral("Screen record saved in: ") + QString::fromStdString(recording));
  EXPECT_EQ(captions[0], QStringLiteral("Finish"));
  EXPECT_EQ(QDir(QString::fromStdString(OutputFolder())).entryList(QDir::Files | QDir::Hidden).size(), 1);

  const auto video = Probe(recording, "v:0", "stream=codec_name,width,height,duration");
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].at("codec_name"), "h264");
  EXPECT_EQ(video[0].at("width"), "1920");
  EXPECT_GT(std::atof(video[0].at("duration").c_str()), 2.0);
  EXPECT_EQ(Probe(recording, "a:0", "stream=codec_name").size(), 1u);
  int status = 0;
  EXPECT_EQ(RunCommand("ffmpeg -v error -i '" + recording + "' -f null - 2>&1", &status), "");
  // The first and the last picture differ: the view turned while recording.
  const std::string frames = RunCommand("ffmpeg -v error -i '" + recording +
                                        "' -vf scale=96:48 -f rawvideo -pix_fmt gray -");
  ASSERT_GE(frames.size(), 2u * 96u * 48u);
  const std::string first = frames.substr(0, 96 * 48);
  const std::string last = frames.substr(frames.size() - 96 * 48);
  ASSERT_EQ(first.size(), 96u * 48u);
  ASSERT_EQ(last.size(), first.size());
  double difference = 0;
  for (size_t i = 0; i < first.size(); ++i) difference += std::abs(int(uint8_t(first[i])) - int(uint8_t(last[i])));
  EXPECT_GT(difference / first.size(), 3.0);
}

TEST_F(MainWindowRecordTest, NothingOpenRecordsNothing) {
  PostWindowMessage(window.get(), msg::kRecordStart);
  Pump(300);
  EXPECT_FALSE(window->IsScreenRecording());
  PostWindowMessage(window.get(), msg::kRecordStop);
  Pump(300);
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_TRUE(QDir(QString::fromStdString(OutputFolder())).entryList({"ScreenRecord_*"}).isEmpty());
}

}  // namespace
}  // namespace kuvo::test
