// The main window as a user drives it: its bars, its floating panel, its
// menu and dialogs, with real mouse and key events and posted messages,
// checked by what reaches the window, the player and the files written.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <filesystem>

#include "app/output_folder.h"
#include "calibration/spherical_metadata.h"
#include "mp4/container_result.h"
#include "engine/vlc_player.h"
#include "render/opengl_render.h"
#include "render/view_modes.h"
#include "tests/player/player_test_support.h"
#include "tools/fixtures/mp4_fixture.h"
#include "tools/scene/scene_camera_files.h"
#include "ui/bars/bottom_dlg.h"
#include "ui/bars/caption_dlg.h"
#include "ui/bars/float_dlg.h"
#include "ui/bars/video_control.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/kit_messages.h"
#include "ui/kit/message_box.h"
#include "ui/kit/slider_ctrl_ex.h"
#include "ui/kit/slider_volume.h"
#include "ui/kit/strings.h"
#include "ui/main/main_window.h"

namespace kuvo::test {
namespace {

namespace fs = std::filesystem;

// Sees every window message before the main window handles it.
class MessageRecorder : public QObject {
 public:
  std::vector<std::pair<uint32_t, intptr_t>> seen;
  int Count(uint32_t m) const {
    int n = 0;
    for (const auto& s : seen) n += s.first == m;
    return n;
  }
  intptr_t LastParam(uint32_t m) const {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
      if (it->first == m) return it->second;
    return -1;
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (const WindowMessage* m = AsWindowMessage(e)) seen.emplace_back(m->msg(), m->lParam());
    return false;
  }
};

class MainWindowControls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new std::string(ScratchDir());
    // The settings file names an output folder without a trailing
    // separator: screenshots must still land inside it.
    setenv("XDG_CONFIG_HOME", (*dir + "config").c_str(), 1);
    fs::create_directories(*dir + "shots");
    EnsureApp();
    ASSERT_TRUE(app::SaveOutputFolder(*dir + "shots"));
    ASSERT_TRUE(MakeVideo(Path("stitched.mp4"), 640, 320, 3.0));
    ASSERT_TRUE(InsertMoovBoxes(Path("stitched.mp4"), StitchedMarker()));
    ASSERT_TRUE(MakeVideo(Path("long.mp4"), 640, 320, 20.0));
    ASSERT_TRUE(InsertMoovBoxes(Path("long.mp4"), StitchedMarker()));
    ASSERT_TRUE(MakeVideo(Path("plain.mp4"), 640, 360, 1.0));
  }
  static void TearDownTestSuite() {
    unsetenv("XDG_CONFIG_HOME");
    RemoveScratchDir(dir);
  }
  static std::string Path(const std::string& name) { return *dir + name; }
  static QString QPath(const std::string& name) { return QString::fromStdString(Path(name)); }

  void SetUp() override {
    boxes.clear();
    ui::SetMessageBoxHandler([this](const QString& text, const QString& caption, ui::BoxButtons) {
      boxes << text;
      captions << caption;
      return int(ui::kBoxOk);
    });
    window = std::make_unique<CDevuvOvezazDlg>();
    window->installEventFilter(&recorder);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->isVisible() && window->windowHandle()->isExposed(); }, 5000));
  }
  void TearDown() override {
    window.reset();
    ui::SetMessageBoxHandler({});
    ui::SetUiLanguage(ui::UiLanguage::kEnglish);
  }

  bool Playing() { return window->Player().State() == kStatePlaying && window->Player().FramesDrawn() > 3; }
  void OpenAndPlay(const std::string& name) {
    window->OpenFile(QPath(name));
    ASSERT_TRUE(WaitFor([&] { return Playing(); }, 30000)) << name;
  }
  void Click(QWidget* w) {
    ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    Pump(30);
  }
  // The view as the renderer draws it.
  QImage Grab(const std::string& name) {
    const std::string path = Path(name);
    window->Player().Renderer()->RequestScreenshot(path, true);
    QImage image;
    WaitFor([&] { return image.load(QString::fromStdString(path)); }, 5000);
    return image;
  }

  static std::string* dir;
  std::unique_ptr<CDevuvOvezazDlg> window;
  MessageRecorder recorder;
  QStringList boxes, captions;
};
std::string* MainWindowControls::dir = nullptr;

TEST_F(MainWindowControls, EveryControlHasANameAndTheWindowIsKuvoPlayer) {
  EXPECT_EQ(window->accessibleName(), QStringLiteral("Kuvo Player"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Kuvo Player"));
  QList<QWidget*> controls;
  for (QWidget* bar : std::initializer_list<QWidget*>{window->CaptionBar(), window->ControlBar(), window->FloatPanel()}) {
    for (auto* b : bar->findChildren<CButtonEx*>()) controls << b;
    for (auto* s : bar->findChildren<QSlider*>()) controls << s;
  }
  ASSERT_EQ(controls.size(), 3 + 7 + 12);
  for (QWidget* c : controls) {
    EXPECT_FALSE(c->accessibleName().isEmpty()) << c->objectName().toStdString();
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(c)) << c->objectName().toStdString();
  }
  EXPECT_EQ(window->ControlBar()->OpenButton()->accessibleName(), QStringLiteral("Open File"));
  EXPECT_EQ(window->ControlBar()->ConvertButton()->accessibleName(), QStringLiteral("Open Converter"));
  EXPECT_EQ(window->FloatPanel()->Button(kPanelTile)->accessibleName(), QStringLiteral("Tile"));
  EXPECT_EQ(window->FloatPanel()->Button(kPanelKey)->accessibleName(), QStringLiteral("Set a key (K)"));
  // No converter yet: the button is there and disabled.
  EXPECT_FALSE(window->ControlBar()->ConvertButton()->isEnabled());
  // Pressed over AT-SPI, a button acts like a click.
  QAccessibleInterface* open = QAccessible::queryAccessibleInterface(window->CaptionBar()->MinimiseButton());
  ASSERT_TRUE(open && open->actionInterface());
  open->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(WaitFor([&] { return recorder.Count(msg::kMinimise) == 1; }, 2000));

  ui::SetUiLanguage(ui::UiLanguage::kChinese);
  CDevuvOvezazDlg chinese;
  EXPECT_EQ(chinese.ControlBar()->OpenButton()->accessibleName(), QString::fromUtf8("打开文件"));
  EXPECT_EQ(chinese.CaptionBar()->CloseButton()->accessibleName(), QString::fromUtf8("关闭"));
}

// The open button, the file dialog (answered as a user would), then the
// play, stop and reopen buttons.
TEST_F(MainWindowControls, OpenDialogPlayPauseStopAndReopenWithTheMouse) {
  // The dialog's answer is injected: a modal dialog driven by a timer was
  // left unanswered on a busy X server.
  QStringList asked;
  CDevuvOvezazDlg::SetOpenFileChooser([&](QWidget*) {
    asked.append(QStringLiteral("asked"));
    return QStringList{QPath("long.mp4"), QPath("other.mp4")};
  });
  Click(window->ControlBar()->OpenButton());
  ASSERT_TRUE(WaitFor([&] { return Playing(); }, 30000));
  CDevuvOvezazDlg::SetOpenFileChooser({});
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(window->CaptionBar()->Title(), QStringLiteral("long.mp4"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("long.mp4 - Kuvo Player"));
  ASSERT_TRUE(WaitFor([&] { return window->TotalTime() == QStringLiteral("00:00:20"); }, 5000));
  EXPECT_TRUE(window->ControlBar()->PlayButton()->accessibleName() == QStringLiteral("Pause"));

  struct Step {
    const char* name;
    std::function<QWidget*()> button;
    int state;
  };
  const Step steps[] = {
      {"pause", [&] { return window->ControlBar()->PlayButton(); }, kStatePaused},
      {"resume", [&] { return window->ControlBar()->PlayButton(); }, kStatePlaying},
      {"stop", [&] { return window->ControlBar()->StopButton(); }, kStateStopped},
      {"reopen", [&] { return window->ControlBar()->PlayButton(); }, kStatePlaying},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    Click(s.button());
    EXPECT_TRUE(WaitFor([&] { return window->Player().State() == s.state; }, 10000));
    EXPECT_EQ(window->ControlBar()->ShowsPause(), s.state == kStatePlaying);
  }
  EXPECT_EQ(window->CurrentFile(), QPath("long.mp4"));  // reopened from the start
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

// The open dialog lists the kinds of file the player opens, whatever the
// case of their extension, and leaves others (which it would refuse) out
// until "All Files" is chosen.
TEST_F(MainWindowControls, OpenDialogListsMediaFiles) {
  const std::string folder = *dir + "listing/";
  fs::create_directories(folder);
  for (const char* name : {"clip.mp4", "PHOTO.JPG", "movie.MOV", "pano.jpeg", "notes.txt", "old.bmp", "film.avi",
                           "show.wmv"})
    std::fclose(std::fopen((folder + name).c_str(), "w"));
  const auto dialog = CDevuvOvezazDlg::CreateOpenDialog(nullptr);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setDirectory(QString::fromStdString(folder));
  dialog->show();
  auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
  ASSERT_NE(view, nullptr);
  auto listed = [&] {
    QStringList names;
    for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
      names << view->model()->index(i, 0, view->rootIndex()).data().toString();
    names.sort();
    return names;
  };
  const QStringList media{"PHOTO.JPG", "clip.mp4", "movie.MOV", "pano.jpeg"};
  EXPECT_TRUE(WaitFor([&] { return listed() == media; }, 10000)) << listed().join(",").toStdString();
  dialog->selectNameFilter(dialog->nameFilters().last());
  EXPECT_TRUE(WaitFor([&] { return listed().size() == 8; }, 10000)) << listed().join(",").toStdString();
}

// Seek, volume, mute and next frame from the control bar reach the window
// (and through it the player); a seek to the very end is not made.
TEST_F(MainWindowControls, SeekVolumeMuteAndFrameStep) {
  OpenAndPlay("long.mp4");
  CBOTTOMDLG* bar = window->ControlBar();
  Click(bar->PlayButton());  // paused: the engine's positions stay put
  ASSERT_TRUE(WaitFor([&] { return window->Player().State() == kStatePaused; }, 5000));

  struct SeekCase {
    int position;
    bool seeks;
  };
  for (const SeekCase c : {SeekCase{40, true}, SeekCase{100, false}, SeekCase{0, true}, SeekCase{99, true}}) {
    SCOPED_TRACE(c.position);
    const int before = recorder.Count(msg::kSeek);
    PostWindowMessage(bar, msg::kHScroll, msg::MakeScrollParam(msg::kSbThumbPosition, c.position),
                      reinterpret_cast<intptr_t>(bar->SeekBar()));
    Pump(50);
    EXPECT_EQ(recorder.Count(msg::kSeek), before + (c.seeks ? 1 : 0));
    if (c.seeks) {
      EXPECT_EQ(recorder.LastParam(msg::kSeek), c.position);
      EXPECT_EQ(window->CurrentPosition(), c.position);
    }
  }
  // Dragging the real seek bar with the mouse to its end does not seek.
  const int seeks = recorder.Count(msg::kSeek);
  QTest::mousePress(bar->SeekBar(), Qt::LeftButton, {}, QPoint(bar->SeekBar()->width() - 1, 9));
  QTest::mouseRelease(bar->SeekBar(), Qt::LeftButton, {}, QPoint(bar->SeekBar()->width() - 1, 9));
  Pump(50);
  EXPECT_EQ(recorder.Count(msg::kSeek), seeks);
  EXPECT_NE(window->Player().State(), kStateStopped);

  // Volume: the real slider, clicked near its left end.
  QTest::mouseClick(bar->VolumeBar(), Qt::LeftButton, {}, QPoint(7 + bar->VolumeBar()->width() / 8, 11));
  Pump(50);
  ASSERT_EQ(recorder.Count(msg::kVolume), 1);
  const int volume = static_cast<int>(recorder.LastParam(msg::kVolume));
  EXPECT_EQ(volume, bar->Volume());
  EXPECT_LT(volume, CBOTTOMDLG::kVolumeStart);
  Click(bar->MuteButton());
  Click(bar->MuteButton());
  ASSERT_EQ(recorder.Count(msg::kMute), 2);
  EXPECT_FALSE(bar->IsMuted());
  EXPECT_EQ(bar->MuteButton()->accessibleName(), QStringLiteral("Mute"));

  // Keys in the control bar: Space, Enter and Escape go nowhere; Right and
  // Down step one frame.
  bar->VolumeBar()->setFocus();
  const int plays = recorder.Count(msg::kPlayPause);
  for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape}) QTest::keyClick(bar->VolumeBar(), key);
  QTest::keyClick(bar->VolumeBar(), Qt::Key_Right);
  QTest::keyClick(bar->VolumeBar(), Qt::Key_Down);
  Pump(50);
  EXPECT_EQ(recorder.Count(msg::kPlayPause), plays);
  EXPECT_EQ(recorder.Count(msg::kNextFrame), 2);
  EXPECT_EQ(window->Player().State(), kStatePaused);
}

TEST_F(MainWindowControls, TotalTimeTexts) {
  struct Case {
    intptr_t ms;
    const char* text;
  };
  for (const Case c : {Case{3725000, "01:02:05"}, Case{360000000, "100:00:00"}, Case{999, "00:00:00"}}) {
    SendWindowMessage(window.get(), msg::kPlayerEvent, msg::kPlayerPlaying, c.ms);
    EXPECT_EQ(window->TotalTime(), QString::fromLatin1(c.text));
  }
}

// Which panel buttons a file gets and where they stand (W = panel width).
TEST_F(MainWindowControls, PanelButtonsPerFileKind) {
  ASSERT_TRUE(MakeJpeg(Path("dual.jpg"), 1920, 960, {ExifWithRecord(2)}));
  ASSERT_TRUE(MakeJpeg(Path("single.JPEG"), 1920, 1080, {ExifWithRecord(1)}));
  ASSERT_TRUE(MakeJpeg(Path("stitched.jpg"), 1024, 512, {StitchedXmp()}));
  ASSERT_TRUE(MakeVideo(Path("dual.mp4"), 640, 320, 3.0));
  ASSERT_TRUE(InsertMoovBoxes(Path("dual.mp4"), CameraUserData(2)));
  ASSERT_TRUE(MakeVideo(Path("single.mp4"), 640, 480, 3.0));
  ASSERT_TRUE(InsertMoovBoxes(Path("single.mp4"), CameraUserData(1)));
  ASSERT_TRUE(MakeVideo(Path("type512.mp4"), 640, 360, 3.0));
  ASSERT_TRUE(InsertMoovBoxes(Path("type512.mp4"), CameraUserData(1000)));

  // Offsets from the right edge, by button: SnapShot, Record, Direction,
  // Reset, Sphere, Tile, Planet, Halfball, Indome, Layer, Key, Path;
  // 0 = hidden.
  struct Case {
    const char* file;
    std::array<int, kPanelButtonCount> offset;
    int mode;
  };
  const Case cases[] = {
      {"dual.jpg", {40, 0, 80, 120, 160, 190, 220, 0, 0, 0, 0, 0}, 2},
      {"dual.mp4", {40, 80, 120, 160, 190, 220, 250, 0, 0, 0, 330, 300}, 2},
      {"stitched.jpg", {40, 0, 80, 120, 160, 190, 220, 0, 0, 0, 0, 0}, 2},
      {"single.JPEG", {40, 0, 80, 120, 0, 0, 0, 160, 190, 220, 0, 0}, 3},
      {"single.mp4", {40, 80, 120, 160, 0, 0, 0, 190, 220, 250, 0, 0}, 3},
      {"type512.mp4", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1},
  };
  CFloatDlg* panel = window->FloatPanel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    window->OpenFile(QPath(c.file));
    ASSERT_TRUE(WaitFor([&] { return window->CurrentFile() == QPath(c.file) && window->VideoArea()->isVisible(); },
                        30000));
    PostWindowMessage(window.get(), msg::kShowPanel);
    ASSERT_TRUE(WaitFor([&] { return panel->isVisible(); }, 3000));
    EXPECT_EQ(panel->width(), window->width());
    EXPECT_EQ(panel->geometry().top(), window->geometry().top() + 29);
    for (int i = 0; i < kPanelButtonCount; ++i) {
      CButtonEx* b = panel->Button(static_cast<PanelButton>(i));
      EXPECT_EQ(b->isVisible(), c.offset[i] != 0) << "button " << i;
      if (c.offset[i] != 0) EXPECT_EQ(b->x(), panel->width() - c.offset[i]) << "button " << i;
    }
    EXPECT_EQ(panel->SelectedMode(), c.mode);
    // The chosen button is the mode shown.
    if (c.mode >= 0) EXPECT_TRUE(WaitFor([&] { return window->Player().Renderer()->ShownMode() == c.mode; }, 5000));
    // A click in the video area hides it.
    SendWindowMessage(window.get(), msg::kLeftButtonDown);
    EXPECT_FALSE(panel->isVisible());
  }
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

// A refused file while another plays: the other stops, the name shows and
// the panel is not offered.
TEST_F(MainWindowControls, RefusedFileKeepsTheTitleAndOffersNoPanel) {
  OpenAndPlay("stitched.mp4");
  window->OpenFile(QPath("plain.mp4"));
  ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }, 10000));
  EXPECT_EQ(boxes.first(), QStringLiteral("This file is not captured by a qualified camera!"));
  EXPECT_EQ(window->CaptionBar()->Title(), QStringLiteral("plain.mp4"));
  EXPECT_NE(window->Player().State(), kStatePlaying);
  PostWindowMessage(window.get(), msg::kShowPanel);
  Pump(100);
  EXPECT_FALSE(window->FloatPanel()->isVisible());
}

// The mode buttons switch what is drawn; Direction turns the picture
// upside down and Reset brings the view back after a drag.
TEST_F(MainWindowControls, ModeDirectionAndResetButtonsChangeThePicture) {
  OpenAndPlay("long.mp4");
  CFloatDlg* panel = window->FloatPanel();
  PostWindowMessage(window.get(), msg::kShowPanel);
  ASSERT_TRUE(WaitFor([&] { return panel->isVisible(); }, 3000));
  COpenglRender* render = window->Player().Renderer();

  // What each mode looks like: the sphere seen from outside leaves the
  // corners black, the inside views fill the window.
  auto blackCorners = [](const QImage& image) {
    int black = 0;
    for (QPoint p : {QPoint(2, 2), QPoint(image.width() - 3, 2), QPoint(2, image.height() - 3),
                     QPoint(image.width() - 3, image.height() - 3)}) {
      black += qGray(image.pixel(p)) < 10;
    }
    return black;
  };
  struct ModeCase {
    PanelButton button;
    int mode;
    int blackCorners;
  };
  QImage previous;
  for (const ModeCase c : {ModeCase{kPanelTile, 1, 0}, ModeCase{kPanelSphere, 0, 4}, ModeCase{kPanelPlanet, 2, -1}}) {
    SCOPED_TRACE(c.mode);
    Click(panel->Button(c.button));
    ASSERT_TRUE(WaitFor([&] { return render->ShownMode() == c.mode; }, 5000));
    EXPECT_EQ(panel->SelectedMode(), c.mode);
    Pump(300);
    const QImage image = Grab("mode" + std::to_string(c.mode) + ".png");
    ASSERT_FALSE(image.isNull());
    if (c.blackCorners >= 0) EXPECT_EQ(blackCorners(image), c.blackCorners);
    if (!previous.isNull()) EXPECT_NE(image, previous);
    previous = image;
  }

  Click(panel->Button(kPanelTile));
  ASSERT_TRUE(WaitFor([&] { return render->ShownMode() == 1; }, 5000));
  Pump(300);
  const QImage upright = Grab("upright.png");
  Click(panel->Button(kPanelDirection));
  EXPECT_TRUE(panel->DirectionState());
  Pump(300);
  const QImage flipped = Grab("flipped.png");
  EXPECT_TRUE(render->Views().bUpsideDown);
  EXPECT_NE(flipped, upright);
  Click(panel->Button(kPanelDirection));
  EXPECT_FALSE(render->Views().bUpsideDown);

  // Reset after a drag: the view comes back.
  float drag[2] = {400.0f, 0.0f};
  SendWindowMessage(window.get(), msg::kDrag, 0, reinterpret_cast<intptr_t>(drag));
  Pump(300);
  const float turnedYaw = render->Views().Model(1)->fYaw;
  Click(panel->Button(kPanelReset));
  ASSERT_TRUE(WaitFor([&] { return std::abs(render->Views().Model(1)->fYaw - turnedYaw) > 1.0f; }, 5000));
}

// Several wheel notches between two frames each count.
TEST_F(MainWindowControls, EveryZoomNotchCounts) {
  OpenAndPlay("long.mp4");
  Click(window->ControlBar()->PlayButton());
  ASSERT_TRUE(WaitFor([&] { return window->Player().State() == kStatePaused; }, 5000));
  Pump(200);
  CVlcPlayer& player = window->Player();
  // Delivered one after the other with no frame between them, as a fast
  // wheel does.
  const float fov = player.Renderer()->CurrentFov();
  for (int notch = 0; notch < 3; ++notch) SendWindowMessage(window.get(), msg::kWheel, 0, 120);  // backward: wider
  EXPECT_TRUE(player.Renderer()->PendingViewInput().bZoom);
  EXPECT_FLOAT_EQ(player.Renderer()->PendingViewInput().fZoomFov, fov + 30.0f);
}

TEST_F(MainWindowControls, FullScreenHidesTheBarsAndThePointerBringsThemBack) {
  OpenAndPlay("long.mp4");
  const QRect normal = window->geometry();
  PostWindowMessage(window.get(), msg::kToggleMaximised);
  ASSERT_TRUE(WaitFor([&] { return window->IsMaximised() && window->isFullScreen(); }, 5000));
  // Filled, with or without a window manager to answer the request.
  EXPECT_TRUE(WaitFor([&] { return window->geometry() == window->screen()->geometry(); }, 3000))
      << window->geometry().width() << "x" << window->geometry().height();
  EXPECT_EQ(window->CaptionBar()->MaximiseButton()->accessibleName(), ui::LoadUiString(ui::kStrRestore));
  ASSERT_TRUE(WaitFor([&] { return !window->CaptionBar()->isVisible() && !window->ControlBar()->isVisible(); },
                      CDevuvOvezazDlg::kBarsHideMs + 3000));
  // The picture fills the screen while the bars are hidden.
  EXPECT_EQ(window->VideoArea()->geometry(), window->rect());
  if (const char* out = std::getenv("KUVO_SCREENSHOT_DIR")) {
    Pump(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(out) + "/kuvo_fullscreen.png");
  }
  QTest::mouseMove(window.get(), QPoint(window->width() / 2, 10));
  EXPECT_TRUE(WaitFor([&] { return window->CaptionBar()->isVisible(); }, 2000));
  QTest::mouseMove(window.get(), QPoint(window->width() / 2, window->height() - 10));
  EXPECT_TRUE(WaitFor([&] { return window->ControlBar()->isVisible(); }, 2000));
  // With the panel shown the bars stay.
  PostWindowMessage(window.get(), msg::kShowPanel);
  ASSERT_TRUE(WaitFor([&] { return window->FloatPanel()->isVisible(); }, 2000));
  PostWindowMessage(window.get(), msg::kCaptionLeave);
  Pump(CDevuvOvezazDlg::kBarsHideMs + 500);
  EXPECT_TRUE(window->CaptionBar()->isVisible());
  // The caption's double click leaves the full screen.
  QTest::mouseDClick(window->CaptionBar(), Qt::LeftButton, {}, QPoint(50, 15));
  ASSERT_TRUE(WaitFor([&] { return !window->IsMaximised() && !window->isFullScreen(); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return window->geometry() == normal; }, 3000)) << "back in its place";
  EXPECT_TRUE(window->CaptionBar()->isVisible() && window->ControlBar()->isVisible());
  EXPECT_EQ(window->CaptionBar()->MaximiseButton()->accessibleName(), ui::LoadUiString(ui::kStrMaximise));
}

// Screenshots land inside the output folder (stored without a trailing
// separator), two in one second do not overwrite each other, and the box
// names the file.
TEST_F(MainWindowControls, ScreenshotsLandInTheOutputFolderAndAreNumbered) {
  EXPECT_EQ(window->OutputFolder(), Path("shots"));
  OpenAndPlay("long.mp4");
  PostWindowMessage(window.get(), msg::kShowPanel);
  ASSERT_TRUE(WaitFor([&] { return window->FloatPanel()->isVisible(); }, 3000));
  Click(window->FloatPanel()->Button(kPanelSnapShot));
  ASSERT_TRUE(WaitFor([&] { return boxes.size() == 1; }, 10000)) << boxes.join("|").toStdString();
  PostWindowMessage(window.get(), msg::kSnapShot);
  ASSERT_TRUE(WaitFor([&] { return boxes.size() == 2; }, 10000)) << boxes.join("|").toStdString();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Path("shots"))) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].starts_with("ScreenShot_") && names[0].ends_with(".jpg")) << names[0];
  EXPECT_EQ(names[0].size(), std::string("ScreenShot_2026-12-05-07-45-09.jpg").size());
  // The second is either numbered (same second) or a second later.
  EXPECT_TRUE(names[1].ends_with("_1.jpg") || names[1].size() == names[0].size()) << names[1];
  EXPECT_EQ(boxes.last(), QStringLiteral("Screenshot saved in: ") + QString::fromStdString(window->ScreenshotPath()));
  EXPECT_EQ(captions.last(), QStringLiteral("Finish"));
  for (const std::string& name : names) {
    const std::string check = "djpeg -outfile /dev/null '" + Path("shots/" + name) + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << name;
    // A screenshot shows a view, not the sphere: it is no panorama.
    ContainerPayload xmp;
    EXPECT_EQ(ReadJpegXmpSegment(Path("shots/" + name).c_str(), &xmp), kContainerNotFound) << name;
  }
}

// The menu holds the items that act, in the interface language, and opens
// on a right click anywhere in the window, with or without a file.
TEST_F(MainWindowControls, RightClickMenuHasTheItemsThatActAndExitCloses) {
  struct Case {
    ui::UiLanguage language;
    std::vector<QString> labels;
  };
  const Case cases[] = {
      {ui::UiLanguage::kEnglish, {"Open File", "Exit", "Language"}},
      {ui::UiLanguage::kChinese, {QString::fromUtf8("打开文件"), QString::fromUtf8("退出"), QString::fromUtf8("语言")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.language));
    ui::SetUiLanguage(c.language);
    CDevuvOvezazDlg shown;
    shown.show();
    ASSERT_TRUE(WaitFor([&] { return shown.windowHandle() && shown.windowHandle()->isExposed(); }, 5000));
    QMenu* menu = shown.PopupMenu();
    // Nothing open: the video area is hidden, the clicks land on the window
    // and on its bars.
    for (QWidget* target : {static_cast<QWidget*>(&shown), static_cast<QWidget*>(shown.CaptionBar()),
                            static_cast<QWidget*>(shown.ControlBar())}) {
      const QPoint at = target->rect().center();
      QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
      QApplication::sendEvent(target, &click);
      ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }, 3000)) << target->metaObject()->className();
      menu->hide();
    }
    std::vector<QString> labels;
    std::vector<uint32_t> commands;
    for (QAction* a : menu->actions()) {
      labels.push_back(a->text());
      commands.push_back(a->data().toUInt());
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(commands, (std::vector<uint32_t>{msg::kCmdOpenFile, msg::kCmdExit, msg::kCmdLanguage}));
    menu->actions()[1]->trigger();
    EXPECT_TRUE(WaitFor([&] { return !shown.isVisible(); }, 3000));
  }
  // The video area's own right click opens it too.
  ui::SetUiLanguage(ui::UiLanguage::kEnglish);
  window->VideoArea()->OnRightClick();
  EXPECT_TRUE(WaitFor([&] { return window->PopupMenu()->isVisible(); }, 3000));
  window->PopupMenu()->hide();
}

// Record is ready whenever a video plays, also after a paused one was
// replaced or a stopped one played again.
TEST_F(MainWindowControls, RecordIsEnabledWheneverAVideoPlays) {
  CButtonEx* record = window->FloatPanel()->Button(kPanelRecord);
  struct Step {
    const char* name;
    std::function<void()> act;
    int state;
    bool enabled;
  };
  const Step steps[] = {
      {"play", [&] { window->OpenFile(QPath("long.mp4")); }, kStatePlaying, true},
      {"pause", [&] { Click(window->ControlBar()->PlayButton()); }, kStatePaused, false},
      {"another video", [&] { window->OpenFile(QPath("stitched.mp4")); }, kStatePlaying, true},
      {"pause again", [&] { Click(window->ControlBar()->PlayButton()); }, kStatePaused, false},
      {"stop", [&] { Click(window->ControlBar()->StopButton()); }, kStateStopped, false},
      {"play again", [&] { Click(window->ControlBar()->PlayButton()); }, kStatePlaying, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    ASSERT_TRUE(WaitFor([&] { return window->Player().State() == s.state; }, 30000));
    if (s.state != kStateStopped) EXPECT_TRUE(WaitFor([&] { return record->isEnabled() == s.enabled; }, 2000));
  }
}

// A photo has no time: the controls that could not act on it are disabled
// (and Space leaves it as it is); a video after it has them back.
TEST_F(MainWindowControls, PhotoDisablesTheControlsThatCannotActOnIt) {
  ASSERT_TRUE(MakeJpeg(Path("pano.jpg"), 1024, 512, {StitchedXmp()}));
  CBOTTOMDLG* bar = window->ControlBar();
  const std::vector<QWidget*> timed = {bar->PlayButton(), bar->StopButton(), bar->MuteButton(), bar->VolumeBar(),
                                       bar->SeekBar()};
  auto enabled = [&] {
    std::vector<bool> states;
    for (QWidget* w : timed) states.push_back(w->isEnabled());
    return states;
  };
  window->OpenFile(QPath("pano.jpg"));
  ASSERT_TRUE(WaitFor([&] { return window->IsImage() && window->VideoArea()->isVisible(); }, 30000));
  EXPECT_EQ(enabled(), std::vector<bool>(timed.size(), false));
  EXPECT_TRUE(bar->OpenButton()->isEnabled());
  // Space (a key of the video area) neither reopens nor closes the photo:
  // a turned view stays turned.
  float drag[2] = {300.0f, 0.0f};
  SendWindowMessage(window.get(), msg::kDrag, 0, reinterpret_cast<intptr_t>(drag));
  Pump(200);
  const float yaw = window->Player().Renderer()->Views().Model(kModePlanet)->fYaw;
  QTest::keyClick(window.get(), Qt::Key_Space);
  Pump(300);
  EXPECT_TRUE(window->VideoArea()->isVisible());
  EXPECT_EQ(window->Player().Renderer()->Views().Model(kModePlanet)->fYaw, yaw);

  OpenAndPlay("stitched.mp4");
  EXPECT_EQ(enabled(), std::vector<bool>(timed.size(), true));
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

// The next file starts from its mode's reset view: a turn and a fling in
// Tile (and the stop that follows) leave nothing behind in its Planet.
TEST_F(MainWindowControls, NextFileStartsFromTheResetView) {
  ASSERT_TRUE(MakeJpeg(Path("view.jpg"), 1024, 512, {StitchedXmp()}));
  auto openPhoto = [&] {
    window->OpenFile(QPath("view.jpg"));
    ASSERT_TRUE(WaitFor([&] { return window->IsImage() && window->VideoArea()->isVisible(); }, 30000));
    ASSERT_TRUE(WaitFor([&] { return window->Player().Renderer()->ShownMode() == kModePlanet; }, 5000));
    Pump(300);
  };
  openPhoto();
  const QImage fresh = Grab("fresh.png");
  ASSERT_FALSE(fresh.isNull());

  PostWindowMessage(window.get(), msg::kShowPanel);
  ASSERT_TRUE(WaitFor([&] { return window->FloatPanel()->isVisible(); }, 3000));
  Click(window->FloatPanel()->Button(kPanelTile));
  ASSERT_TRUE(WaitFor([&] { return window->Player().Renderer()->ShownMode() == kModeTile; }, 5000));
  float drag[2] = {200.0f, 150.0f};
  SendWindowMessage(window.get(), msg::kDrag, 0, reinterpret_cast<intptr_t>(drag));
  float fling[2] = {3000.0f, 2000.0f};
  SendWindowMessage(window.get(), msg::kFling, 0, reinterpret_cast<intptr_t>(fling));
  Pump(300);

  openPhoto();
  EXPECT_EQ(Grab("next.png"), fresh);
  for (int mode : {kModeSphere, kModeTile, kModePlanet}) {
    EXPECT_EQ(window->Player().Renderer()->Views().Model(mode)->fYawSpeed, 0.0f) << mode;
    EXPECT_EQ(window->Player().Renderer()->Views().Model(mode)->fPitchSpeed, 0.0f) << mode;
  }
}

// A paused video is drawn again only when its view changes.
TEST_F(MainWindowControls, PausedVideoIsRedrawnOnlyWhenTheViewMoves) {
  OpenAndPlay("long.mp4");
  Click(window->ControlBar()->PlayButton());
  ASSERT_TRUE(WaitFor([&] { return window->Player().State() == kStatePaused; }, 5000));
  Pump(2500);  // pictures decoded before the pause are shown and drawn
  const uint64_t still = window->Player().FramesDrawn();
  const uint64_t shown = window->Player().PicturesShown();
  Pump(2000);
  EXPECT_EQ(window->Player().FramesDrawn(), still);
  // Held while nothing changes: the engine hands the paused picture over
  // now and then, not at its own rate of every 80 ms (which kept a core
  // busy copying a large picture).
  EXPECT_LE(window->Player().PicturesShown() - shown, 8u);

  // Uncovered (a window closed over it): drawn once more.
  window->VideoArea()->OnExposed();
  EXPECT_TRUE(WaitFor([&] { return window->Player().FramesDrawn() > still; }, 3000));
  Pump(500);
  const uint64_t exposed = window->Player().FramesDrawn();
  float drag[2] = {200.0f, 0.0f};
  SendWindowMessage(window.get(), msg::kDrag, 0, reinterpret_cast<intptr_t>(drag));
  EXPECT_TRUE(WaitFor([&] { return window->Player().FramesDrawn() > exposed; }, 3000));
  // An arrow-key turn of the held picture reaches the screen too.
  Pump(2000);
  const uint64_t dragged = window->Player().FramesDrawn();
  QTest::keyClick(window.get(), Qt::Key_Right);
  EXPECT_TRUE(WaitFor([&] { return window->Player().FramesDrawn() > dragged; }, 3000));
  // A screenshot of the paused picture is still taken.
  PostWindowMessage(window.get(), msg::kSnapShot);
  EXPECT_TRUE(WaitFor([&] { return boxes.size() == 1; }, 5000)) << boxes.join("|").toStdString();
}

// A panorama whose marking the player does not accept is named as such, in
// the interface language, not as a file from no qualified camera.
TEST_F(MainWindowControls, UnrecognisedPanoramaMarkingHasItsOwnMessage) {
  ASSERT_TRUE(MakeVideo(Path("othermark.mp4"), 640, 320, 1.0, false));
  const std::string payload =
      "<rdf:SphericalVideo xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
      "xmlns:GSpherical=\"http://ns.google.com/videos/1.0/spherical/\">"
      "<GSpherical:Stitched>true</GSpherical:Stitched>"
      "<GSpherical:ProjectionType>equirectangular</GSpherical:ProjectionType></rdf:SphericalVideo>";
  ASSERT_TRUE(InsertMoovBoxes(Path("othermark.mp4"), fixtures::SphericalBox(payload)));
  const std::pair<ui::UiLanguage, const char*> cases[] = {
      {ui::UiLanguage::kEnglish, "This file is a panorama, but its panorama marking is not one this player recognises."},
      {ui::UiLanguage::kChinese, "该文件是全景文件，但本播放器无法识别它的全景标记。"},
  };
  for (const auto& [language, text] : cases) {
    ui::SetUiLanguage(language);
    boxes.clear();
    window->OpenFile(QPath("othermark.mp4"));
    ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }, 10000));
    EXPECT_EQ(boxes.first(), QString::fromUtf8(text));
    EXPECT_TRUE(window->IsRejected());
  }
  // A file with no marking at all keeps the camera message.
  ui::SetUiLanguage(ui::UiLanguage::kEnglish);
  boxes.clear();
  window->OpenFile(QPath("plain.mp4"));
  ASSERT_TRUE(WaitFor([&] { return !boxes.isEmpty(); }, 10000));
  EXPECT_EQ(boxes.first(), QStringLiteral("This file is not captured by a qualified camera!"));
}

}  // namespace
}  // namespace kuvo::test
