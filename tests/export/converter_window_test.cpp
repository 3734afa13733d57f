// The converter and its trim preview driven as a user drives them (clicks,
// posted messages, mouse on the range slider) on generated camera files, on
// the real engine, renderer and conversion library.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "calibration/spherical_metadata.h"
#include "export/windows/composite_dlg.h"
#include "export/windows/flat_video_dlg.h"
#include "export/windows/multi_composite_dlg.h"
#include "export/windows/transcode_preview_dlg.h"
#include "platform/safe_output.h"
#include "tests/export/export_fixtures.h"
#include "tests/export/window_test_support.h"
#include "tests/player/player_test_support.h"
#include "ui/bars/video_control.h"
#include "ui/kit/range_slider.h"
#include "ui/main/main_window.h"
#include "ui/kit/strings.h"
#include "ui/kit/time_text.h"

using namespace kuvo;
using kuvo::test::DragThumb;
using kuvo::test::PreviewReady;
using kuvo::test::WaitFor;

namespace {

class ConverterWindow : public test::ExportWindowTest {};

}  // namespace

TEST_F(ConverterWindow, LowJobFromTheWindowGivesAStitchedFile) {
  const std::string in = test::MakeCameraClip(m_dir.path, "TRIP.MP4", 256, 45);
  CCompositeDlg converter;
  converter.show();
  converter.Preset(QString::fromStdString(in), false);
  ASSERT_TRUE(WaitFor([&] { return PreviewReady(converter.Preview()); }, 20000));
  auto* name = ControlById<QLineEdit>(&converter, 1047);
  EXPECT_EQ(name->text(), "TRIP_kuvo_0.mp4");
  ControlById<QComboBox>(&converter, 1097)->setCurrentIndex(0);  // Low

  Click(&converter, 1157);
  EXPECT_TRUE(Button(&converter, 1048)->isEnabled());
  EXPECT_FALSE(Button(&converter, 1005)->isEnabled()) << "input is locked while a job runs";
  ASSERT_TRUE(WaitFor([&] { return !converter.JobRunning() && SawBox(305); }, 120000));
  const std::string out = m_folder + "TRIP_kuvo_0.mp4";
  EXPECT_EQ(converter.LastOutputPath(), out);
  EXPECT_EQ(IsStitchedMp4(out.c_str()), 1);
  EXPECT_NEAR(test::ProbeDouble(out, "v:0", "stream=duration"), 1.5, 0.15);
  EXPECT_EQ(m_boxes.back().caption, ui::LoadUiString(ui::kStrFinish));
  EXPECT_EQ(converter.ProgressText(), ui::LoadUiString(ui::kStrProgress) + ":100% ");
  EXPECT_EQ(converter.TimeLeftText(), ui::LoadUiString(ui::kStrTimeLeft) + ":00:00:00");
  EXPECT_FALSE(Button(&converter, 1048)->isEnabled());
  EXPECT_TRUE(m_urls.empty()) << "Cancel keeps the folder closed";

  // Start is ready for the next job at once, under the next name.
  EXPECT_EQ(name->text(), "TRIP_kuvo_1.mp4");
  Click(&converter, 1157);
  ASSERT_TRUE(WaitFor([&] { return !converter.JobRunning() && m_boxes.size() == 2; }, 120000));
  EXPECT_EQ(IsStitchedMp4((m_folder + "TRIP_kuvo_1.mp4").c_str()), 1);
  EXPECT_EQ(name->text(), "TRIP_kuvo_2.mp4");

  // A rotation choice keeps the next name.
  Click(&converter, 1036);
  EXPECT_TRUE(ControlById<QRadioButton>(&converter, 1168)->isChecked());
  EXPECT_FALSE(ControlById<QRadioButton>(&converter, 1167)->isChecked());
  EXPECT_EQ(name->text(), "TRIP_kuvo_2.mp4");
  EXPECT_TRUE(Button(&converter, 1157)->isEnabled());
}

TEST_F(ConverterWindow, StopLeavesNoFileAndFreesTheControls) {
  const std::string in = test::MakeCameraClip(m_dir.path, "long.mp4", 512, 150);
  CCompositeDlg converter;
  converter.show();
  converter.Preset(QString::fromStdString(in), false);
  ASSERT_TRUE(WaitFor([&] { return PreviewReady(converter.Preview()); }, 20000));
  ControlById<QComboBox>(&converter, 1097)->setCurrentIndex(2);  // High
  const std::string out = m_folder + "long_kuvo_0.mp4";

  // Stop at once, before the job has begun: it never begins.
  Click(&converter, 1157);
  Click(&converter, 1048);
  EXPECT_TRUE(Button(&converter, 1157)->isEnabled());
  test::Pump(500);
  EXPECT_FALSE(converter.JobRunning());
  EXPECT_FALSE(Writing());

  // Stop in the middle: one click is enough, and Start is back as soon as
  // the job has ended.
  Click(&converter, 1157);
  ASSERT_TRUE(WaitFor([&] { return Writing(); }, 30000));
  Click(&converter, 1048);
  ASSERT_TRUE(WaitFor([&] { return !converter.JobRunning() && Button(&converter, 1157)->isEnabled(); }, 10000));
  test::Pump(100);
  EXPECT_FALSE(test::FileExists(out));
  EXPECT_FALSE(Writing());
  EXPECT_TRUE(Button(&converter, 1005)->isEnabled());
  EXPECT_TRUE(Button(&converter, 1152)->isEnabled());
  EXPECT_FALSE(Button(&converter, 1048)->isEnabled());
  EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().text.toStdString();
  EXPECT_EQ(converter.ProgressText(), ui::LoadUiString(ui::kStrProgress) + ":0.00% ");
}

TEST_F(ConverterWindow, CloseDuringAJobAsksCancelsAndEndsTheWorker) {
  const std::string in = test::MakeCameraClip(m_dir.path, "long.mp4", 512, 150);
  CCompositeDlg converter;
  converter.show();
  converter.Preset(QString::fromStdString(in), false);
  ASSERT_TRUE(WaitFor([&] { return PreviewReady(converter.Preview()); }, 20000));
  ControlById<QComboBox>(&converter, 1097)->setCurrentIndex(2);
  Click(&converter, 1157);
  const std::string out = m_folder + "long_kuvo_0.mp4";
  ASSERT_TRUE(WaitFor([&] { return Writing(); }, 30000));

  m_answerOk = false;  // "Cancel" to the question keeps the window and the job
  Click(&converter, 1151);
  test::Pump(200);
  EXPECT_TRUE(SawBox(484));
  EXPECT_TRUE(converter.isVisible());
  EXPECT_TRUE(converter.JobRunning());

  m_answerOk = true;
  Click(&converter, 1151);
  ASSERT_TRUE(WaitFor([&] { return converter.isHidden(); }, 10000));
  EXPECT_FALSE(converter.JobRunning());
  EXPECT_EQ(converter.result(), QDialog::Accepted);
  test::Pump(100);
  EXPECT_FALSE(test::FileExists(out));
  EXPECT_FALSE(Writing());
}

TEST_F(ConverterWindow, PhotoJobAndTheRefusals) {
  struct Case {
    std::string path;
    bool image;
    int message;  // 0: the job runs
  };
  const Case cases[] = {
      {test::MakeCameraPhoto(m_dir.path, "shot.jpg", 512), true, 0},
      {test::MakeStitchedClip(m_dir.path, "pano.mp4", 20), false, 482},
      {test::MakePlainClip(m_dir.path, "plain.mp4", 20), false, 481},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    m_boxes.clear();
    CCompositeDlg converter;
    converter.show();
    converter.Preset(QString::fromStdString(c.path), c.image);
    test::Pump(300);
    // A photo has no range: the slider and its two times recede together.
    for (const char* id : {"1101", "1099", "1100"}) {
      const QWidget* part = converter.Preview()->findChild<QWidget*>(QString::fromLatin1(id));
      ASSERT_NE(part, nullptr) << id;
      EXPECT_EQ(part->isEnabled(), !c.image) << id;
    }
    m_boxes.clear();  // the preview's own word on a file it cannot play
    Click(&converter, 1157);
    test::Pump(300);
    if (c.message) {
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, ui::LoadUiString(c.message));
      EXPECT_TRUE(Button(&converter, 1157)->isEnabled());
      continue;
    }
    ASSERT_TRUE(WaitFor([&] { return SawBox(305); }, 30000));
    const std::string out = m_folder + "shot_kuvo_0.jpg";
    EXPECT_TRUE(test::FileExists(out));
    EXPECT_EQ(IsStitchedJpeg(out.c_str()), 1);
    EXPECT_EQ(converter.ProgressText(), ui::LoadUiString(485));
    EXPECT_TRUE(Button(&converter, 1157)->isEnabled()) << "ready for the next photo";
    // The photo's range is the whole; both times read zero.
    EXPECT_EQ(converter.Preview()->StartText(), "00:00:00.0");
    EXPECT_EQ(converter.Preview()->EndText(), "00:00:00.0");
    EXPECT_FALSE(converter.Preview()->RangeSlider()->isEnabled());
  }
}

TEST_F(ConverterWindow, OpenChoosesTheInputAndStartChecksIt) {
  struct Case {
    std::string path;
    const char* outputName;
    int message;  // 0: the job runs
  };
  const Case cases[] = {
      {test::MakeCameraClip(m_dir.path, "picked.mp4", 256, 30), "picked_kuvo_0.mp4", 0},
      {test::MakeCameraPhoto(m_dir.path, "picked.jpg", 256), "picked_kuvo_0.jpg", 0},
      {test::MakePlainClip(m_dir.path, "plain.mp4", 20), "plain_kuvo_0.mp4", 481},
  };
  CCompositeDlg converter;
  converter.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QString title;
    AnswerFileDialog(m_dir.path, QString::fromStdString(std::filesystem::path(c.path).filename().string()), &title);
    Click(&converter, 1005);
    EXPECT_EQ(title, ui::LoadUiString(ui::kStrOpen));
    EXPECT_EQ(ControlById<QLineEdit>(&converter, 1047)->text(), c.outputName);
    test::Pump(500);
    m_boxes.clear();  // the preview's own word on a file it cannot play
    Click(&converter, 1157);
    if (c.message) {
      test::Pump(300);
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, ui::LoadUiString(c.message));
    } else {
      ASSERT_TRUE(WaitFor([&] { return !converter.JobRunning() && SawBox(305); }, 60000));
      EXPECT_TRUE(test::FileExists(m_folder + c.outputName));
    }
  }
}

TEST_F(ConverterWindow, OutputFolderBrowseOpenDirAndPersistence) {
  {
    CCompositeDlg converter;
    converter.show();
    auto* edit = ControlById<QLineEdit>(&converter, 1046);
    EXPECT_EQ(edit->text().toStdString(), m_folder);

    Click(&converter, 1153);  // Open Dir on an existing folder
    ASSERT_EQ(m_urls.size(), 1u);
    EXPECT_EQ(m_urls[0].toLocalFile().toStdString(), m_folder);
    EXPECT_TRUE(m_boxes.empty());
    // No file manager: a box shows the folder instead.
    m_desktopOpens = false;
    Click(&converter, 1153);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.endsWith("\n" + QString::fromStdString(m_folder))) << m_boxes[0].text.toStdString();
    m_desktopOpens = true;
    m_boxes.clear();
    m_urls.clear();
    Click(&converter, 1153);
    ASSERT_EQ(m_urls.size(), 1u);

    // A folder that is gone: message 487, nothing opened.
    edit->setText(QString::fromStdString(m_dir.path + "gone"));
    QMetaObject::invokeMethod(edit, "editingFinished");
    Click(&converter, 1153);
    EXPECT_TRUE(SawBox(487));
    EXPECT_EQ(m_urls.size(), 1u);

    // Browse, answered in its folder dialog.
    const std::string chosen = m_dir.path + "chosen";
    ASSERT_EQ(mkdir(chosen.c_str(), 0700), 0);
    QString title;
    AnswerFileDialog(m_dir.path, "chosen", &title);
    Click(&converter, 1152);
    EXPECT_EQ(title, ui::LoadUiString(ui::kStrSelectOutputDir));
    EXPECT_EQ(edit->text().toStdString(), chosen + "/");
    Click(&converter, 1151);  // closing with no job: no question, folder kept
    ASSERT_TRUE(WaitFor([&] { return converter.isHidden(); }, 5000));
    EXPECT_FALSE(SawBox(484));
  }
  // The next converter and merger start in that folder.
  CCompositeDlg next;
  EXPECT_EQ(next.OutputFolder(), m_dir.path + "chosen/");
  CMultiCompositeDlg merger;
  EXPECT_EQ(merger.OutputFolder(), m_dir.path + "chosen/");
}

TEST_F(ConverterWindow, PreviewLoopsInsideTheRangeAndAClickSeeks) {
  const std::string in = test::MakeCameraClip(m_dir.path, "loop.mp4", 256, 90);
  CCompositeDlg converter;
  converter.show();
  converter.Preset(QString::fromStdString(in), false);
  CTranscodePreviewDlg* preview = converter.Preview();
  ASSERT_TRUE(WaitFor([&] { return PreviewReady(preview); }, 20000));
  EXPECT_NEAR(preview->LengthMs(), 3000, 100);
  EXPECT_EQ(preview->EndText(), "00:00:03.0");
  CRangeSlider* slider = preview->RangeSlider();

  // The upper thumb to 40 %: the end time follows.
  DragThumb(slider, 100, 40, true);
  test::Pump(100);
  EXPECT_NEAR(preview->Upper(), 40, 1);
  // To the tenth, as the cut is: 40 % of 3 s.
  EXPECT_TRUE(preview->EndText().startsWith("00:00:01.")) << preview->EndText().toStdString();
  EXPECT_EQ(preview->EndText(), QString::fromStdString(ui::FormatClockTenths(preview->LengthMs() * preview->Upper() / 100)));
  // The lower thumb can not pass the upper one.
  DragThumb(slider, 0, 90, false);
  test::Pump(100);
  EXPECT_EQ(preview->Lower(), preview->Upper() - 1);
  DragThumb(slider, preview->Lower(), 10, false);
  test::Pump(100);
  EXPECT_NEAR(preview->Lower(), 10, 1);
  EXPECT_EQ(preview->StartText(), QString::fromStdString(ui::FormatClockTenths(preview->LengthMs() * preview->Lower() / 100)));
  EXPECT_NE(preview->StartText(), "00:00:00.0") << "0.3 s is not shown as nought";

  // Playing runs up to the upper bound, pauses and rewinds to the lower.
  int highest = 0;
  QAbstractButton* play = ControlById<QAbstractButton>(preview, 1033);
  QTest::mouseClick(play, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return preview->Player().State() == kStatePlaying; }, 5000));
  ASSERT_TRUE(WaitFor(
      [&] {
        highest = std::max(highest, preview->CurrentPosition());
        // The pause at the bound and the rewind come in one go; what is
        // seen is playback that went well into the range, then a pause.
        return preview->Player().State() == kStatePaused && highest >= preview->Upper() - 15;
      },
      15000));
  test::Pump(300);
  EXPECT_EQ(preview->CurrentPosition(), preview->Lower());
  EXPECT_EQ(preview->Player().State(), kStatePaused);
  EXPECT_LT(preview->Player().GetTime(), preview->LengthMs() * (preview->Lower() + 8) / 100);

  // A click between the thumbs seeks there.
  const int at = (preview->Lower() + preview->Upper()) / 2;
  QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider->PixelOfValue(at), slider->height() / 2));
  test::Pump(300);
  EXPECT_NEAR(preview->CurrentPosition(), at, 1);
  EXPECT_NEAR(slider->GetClicked(), at, 1);

  // The converter names the output again after a range change and takes
  // the range for the job: 10 % to 40 % of 3 s.
  EXPECT_EQ(ControlById<QLineEdit>(&converter, 1047)->text(), "loop_kuvo_0.mp4");
}

// What the screen shows over the preview's video area.
QImage ScreenOver(QWidget* area) {
  const QRect r(area->mapToGlobal(QPoint(0, 0)), area->size());
  return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// Share of pixels (0..1) whose colour is within `slack` of `colour`.
double ShareOf(const QImage& image, QRgb colour, int slack = 24) {
  int close = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      close += std::abs(qRed(p) - qRed(colour)) <= slack && std::abs(qGreen(p) - qGreen(colour)) <= slack &&
               std::abs(qBlue(p) - qBlue(colour)) <= slack;
    }
  }
  return image.isNull() ? 0.0 : double(close) / (image.width() * image.height());
}

// The paused preview stands on a drawn picture, and a window closed over it
// (a question box, the merger) leaves no trace: the picture is drawn again.
TEST_F(ConverterWindow, PausedPreviewIsDrawnAgainWhenUncovered) {
  const std::string in = test::MakeCameraClip(m_dir.path, "cover.mp4", 256, 60);
  CCompositeDlg converter;
  converter.show();
  converter.Preset(QString::fromStdString(in), false);
  CTranscodePreviewDlg* preview = converter.Preview();
  ASSERT_TRUE(WaitFor([&] { return PreviewReady(preview); }, 20000));
  EXPECT_GT(preview->Player().FramesDrawn(), 0u) << "ready before a picture was drawn";
  test::Pump(2000);  // past the pictures still due after the pause
  QWidget* area = preview->VideoArea();
  const QImage before = ScreenOver(area);
  ASSERT_LT(ShareOf(before, qRgb(0, 0, 0)), 0.5) << "the scene is on screen";

  QWidget cover;
  cover.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  cover.setAutoFillBackground(true);
  QPalette red = cover.palette();
  red.setColor(QPalette::Window, Qt::red);
  cover.setPalette(red);
  cover.setGeometry(QRect(area->mapToGlobal(QPoint(0, 0)), area->size()));
  cover.show();
  ASSERT_TRUE(WaitFor([&] { return ShareOf(ScreenOver(area), qRgb(255, 0, 0)) > 0.9; }, 5000));
  cover.hide();
  EXPECT_TRUE(WaitFor([&] { return ShareOf(ScreenOver(area), qRgb(255, 0, 0)) < 0.01; }, 5000));
  // The same picture drawn again; the redraw arrives after the uncovering,
  // so the screen is given time to show it.
  const auto differing = [&] {
    const QImage after = ScreenOver(area);
    if (after.size() != before.size()) return before.width() * before.height();
    int count = 0;
    for (int y = 0; y < after.height(); ++y) {
      for (int x = 0; x < after.width(); ++x) count += after.pixel(x, y) != before.pixel(x, y);
    }
    return count;
  };
  EXPECT_TRUE(WaitFor([&] { return differing() < before.width() * before.height() / 100; }, 5000))
      << differing() << " pixels differ";
  EXPECT_EQ(preview->Player().State(), kStatePaused);
}

// Screen readers and AT-SPI robots find every control by a name.
TEST_F(ConverterWindow, EveryControlHasAName) {
  CCompositeDlg converter;
  CMultiCompositeDlg merger;
  CFlatVideoDlg flatVideo(nullptr, QString(), R"({"version": 1, "mode": "tile", "keys": [{"time": 0, "yaw": 0, "pitch": 0, "fov": 90}]})");
  for (QWidget* window :
       {static_cast<QWidget*>(&converter), static_cast<QWidget*>(&merger), static_cast<QWidget*>(&flatVideo)}) {
    EXPECT_FALSE(window->accessibleName().isEmpty());
    for (QWidget* w : window->findChildren<QWidget*>()) {
      const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QLineEdit*>(w) || qobject_cast<CRangeSlider*>(w) ||
                           qobject_cast<QAbstractItemView*>(w);
      if (!control || w->objectName().isEmpty() || !w->objectName()[0].isDigit()) continue;
      EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
  }
  EXPECT_EQ(converter.accessibleName(), ui::LoadUiString(ui::kStrConverter));
  EXPECT_EQ(merger.accessibleName(), ui::LoadUiString(ui::kStrMerger));
  EXPECT_EQ(flatVideo.accessibleName(), ui::LoadUiString(ui::kStrFlatVideo));
  EXPECT_EQ(ControlById<QAbstractButton>(&converter, 1157)->accessibleName(), ui::LoadUiString(ui::kStrStart));
  EXPECT_EQ(ControlById<QAbstractButton>(&converter, 1036)->accessibleName(), ui::LoadUiString(ui::kStrRotateUp + 3));
}

// The control bar's convert button: the main window stops its file and the
// converter opens on it; the preview then plays with a GL context of its
// own beside the main window's.
TEST_F(ConverterWindow, MainWindowOpensTheConverterOnItsFile) {
  const std::string in = test::MakeCameraClip(m_dir.path, "main.mp4", 256, 60);
  CDevuvOvezazDlg::SetConverterLauncher(&RunConverter);
  CDevuvOvezazDlg window;
  window.show();
  window.OpenFile(QString::fromStdString(in));
  ASSERT_TRUE(WaitFor([&] { return window.Player().FramesDrawn() > 3; }, 20000));

  bool checked = false;
  QTimer::singleShot(200, [&] {
    CCompositeDlg* converter = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* c = qobject_cast<CCompositeDlg*>(w); c && c->isVisible()) converter = c;
    }
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->Input().toStdString(), in);
    EXPECT_NE(window.Player().State(), kStatePlaying) << "the main window stops first";
    CTranscodePreviewDlg* preview = converter->Preview();
    EXPECT_TRUE(WaitFor([&] { return PreviewReady(preview) && preview->Player().FramesDrawn() > 0; }, 20000));
    EXPECT_EQ(ControlById<QLineEdit>(converter, 1047)->text(), "main_kuvo_0.mp4");
    Click(converter, 1151);
    checked = true;
  });
  SendWindowMessage(&window, msg::kOpenConverter);  // returns when the converter has closed
  EXPECT_TRUE(checked);
  CDevuvOvezazDlg::SetConverterLauncher(nullptr);
}
