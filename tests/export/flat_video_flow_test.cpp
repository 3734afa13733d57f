// Keyframe paths in the main window and the flat-video export, driven as a
// user drives them (clicks on the panel, the seek bar and menus, the K and
// Delete keys, the export window's range slider) on a generated camera
// clip, on the real engine, renderer and conversion library; the exported
// frames are checked against kuvo-cli's own drawing of the path's view.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/view_path_store.h"
#include "calibration/lens_geometry.h"
#include "calibration/spherical_metadata.h"
#include "engine/vlc_player.h"
#include "export/job_arguments.h"
#include "export/windows/flat_video_dlg.h"
#include "export/windows/transcode_preview_dlg.h"
#include "keyframes/path_json.h"
#include "platform/safe_output.h"
#include "render/opengl_render.h"
#include "tests/export/window_test_support.h"
#include "tests/player/player_test_support.h"
#include "tools/fixtures/camera_files.h"
#include "tools/scene/equirect_scene.h"
#include "tools/scene/fisheye_render.h"
#include "tools/scene/scene_camera_files.h"
#include "ui/bars/bottom_dlg.h"
#include "ui/bars/float_dlg.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/slider_ctrl_ex.h"
#include "ui/kit/range_slider.h"
#include "ui/kit/strings.h"
#include "ui/kit/time_text.h"
#include "ui/main/main_window.h"

using namespace kuvo;
using kuvo::test::WaitFor;

namespace {

constexpr int kFps = 25;

// A dual-fisheye camera filming the scene standing still: what a frame
// shows depends only on the view, not on which frame it is.
std::string StillSceneClip(const std::string& path, int frames) {
  const DoubleFisheyeCameraPara para = scene::ExampleDualCamera();
  DualFisheyeGeometry g;
  EXPECT_EQ(g.Init(para, 640), 0);
  const fixtures::RgbImage picture = scene::RenderDualFisheye(g, scene::MakeEquirectScene(960));
  fixtures::ClipSettings clip;
  clip.width = 640;
  clip.height = 320;
  clip.fps = kFps;
  clip.frames = frames;
  std::string error;
  EXPECT_TRUE(fixtures::WriteCameraVideo(
      path, clip, [&](int, fixtures::RgbImage* frame) { frame->pixels = picture.pixels; },
      scene::DualCameraRecord(para), fixtures::Place::kMoov, "udta", &error))
      << error;
  return path;
}

// A picture (or frame `frameIndex` of a video) as packed RGB at 480 x 270,
// decoded and scaled by ffmpeg.
std::vector<uint8_t> SmallRgb(const std::string& picture, int frameIndex, const std::string& scratch) {
  const std::string raw = scratch + ".rgb";
  const std::string select = frameIndex < 0 ? std::string() : "select=eq(n\\," + std::to_string(frameIndex) + "),";
  test::RunCommand("ffmpeg -v error -y -i '" + picture + "' -vf '" + select + "scale=480:270' -vsync 0 -frames:v 1 " +
                   "-f rawvideo -pix_fmt rgb24 '" + raw + "'");
  std::ifstream in(raw, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Blob {
  int count = 0;
  double x = 0, y = 0;
};

// The pixels near one of the scene's marker colours.
Blob FindColour(const std::vector<uint8_t>& rgb, const int colour[3]) {
  Blob b;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    if (std::abs(rgb[i] - colour[0]) < 40 && std::abs(rgb[i + 1] - colour[1]) < 40 &&
        std::abs(rgb[i + 2] - colour[2]) < 40) {
      ++b.count;
      b.x += double(i / 3 % 480);
      b.y += double(i / 3 / 480);
    }
  }
  if (b.count) {
    b.x /= b.count;
    b.y /= b.count;
  }
  return b;
}

double YawDistance(double a, double b) { return std::abs(keyframes::WrapYaw(a - b)); }

class FlatVideoFlow : public test::ExportWindowTest {
 protected:
  void SetUp() override {
    test::ExportWindowTest::SetUp();
    setenv("XDG_DATA_HOME", (m_dir.path + "data").c_str(), 1);
    CViewPathCommands::SetPathFileChooser([this](bool) { return QString::fromStdString(m_dir.path + "path.json"); });
  }
  void TearDown() override {
    CViewPathCommands::SetPathFileChooser({});
    CViewPathCommands::SetFlatVideoLauncher({});
    test::ExportWindowTest::TearDown();
  }

  void OpenPaused(CDevuvOvezazDlg& window, const std::string& clip) {
    window.show();
    window.OpenFile(QString::fromStdString(clip));
    ASSERT_TRUE(WaitFor([&] { return window.Player().State() == kStatePlaying && window.Player().FramesDrawn() > 3; },
                        30000));
    Click(window.ControlBar(), CBOTTOMDLG::kIdPlay);
    ASSERT_TRUE(WaitFor([&] { return window.Player().State() == kStatePaused; }, 5000));
  }
  static CButtonEx* PanelButton(CDevuvOvezazDlg& window, kuvo::PanelButton which) {
    PostWindowMessage(&window, msg::kShowPanel);
    EXPECT_TRUE(WaitFor([&] { return window.FloatPanel()->isVisible(); }, 3000));
    return window.FloatPanel()->Button(which);
  }
  static COpenglRender::CameraAngles Camera(CDevuvOvezazDlg& window) {
    return *window.Player().Renderer()->CameraOf(kModeTile);
  }
  // A click on the seek bar at `fraction` of its length; waits for the
  // paused picture to stand there.
  static void SeekTo(CDevuvOvezazDlg& window, double fraction) {
    CSliderCtrlEx* bar = window.ControlBar()->SeekBar();
    const int64_t length = window.Player().GetLength();
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(int(bar->width() * fraction), 8));
    EXPECT_TRUE(WaitFor([&] { return std::abs(window.Player().GetTime() - fraction * length) < 0.05 * length; }, 5000));
    test::Pump(200);
  }
  // Turns the view with the arrow keys, as far as `presses` give. A paused
  // picture takes the turn when it is drawn next (the seek that follows
  // draws it); the keys set after it show how far it went.
  static void Turn(CDevuvOvezazDlg& window, int presses) {
    for (int i = 0; i < presses; ++i) QTest::keyClick(&window, Qt::Key_Right);
    test::Pump(200);
  }
  static QAction* MenuItem(QMenu* menu, int textId) {
    for (QAction* a : menu->actions()) {
      if (a->text() == ui::LoadUiString(textId)) return a;
    }
    ADD_FAILURE() << "no item " << textId;
    return nullptr;
  }
  static QString ClipLength(int64_t ms) {
    return ui::LoadUiString(ui::kStrClipLength).arg(QString::fromStdString(ui::FormatClockTenths(ms)));
  }
  // Frame `frameIndex` of `video` is kuvo-cli's drawing of `view` at `time`
  // in `clip`: the scene's FRONT, RIGHT, BACK and LEFT markers stand where
  // that drawing has them.
  void ExpectFrameShows(const std::string& clip, const std::string& video, int frameIndex, double time,
                        const keyframes::CameraView& view) {
    static const int markers[4][3] = {{220, 30, 30}, {30, 170, 40}, {20, 200, 210}, {200, 40, 200}};
    const std::string still = m_dir.path + "view.png";
    const std::string command = std::string(KUVO_CLI) + " view '" + clip + "' --mode tile --time " +
                                std::to_string(time) + " --yaw " + std::to_string(std::fmod(view.yaw + 360, 360)) +
                                " --pitch " + std::to_string(view.pitch) + " --fov " + std::to_string(view.fov) +
                                " --size 1920x1080 --overwrite -o '" + still + "' 2>&1";
    int status = -1;
    const std::string said = test::RunCommand(command, &status);
    ASSERT_EQ(status, 0) << said;
    const std::vector<uint8_t> drawn = SmallRgb(still, -1, m_dir.path + "drawn");
    const std::vector<uint8_t> frame = SmallRgb(video, frameIndex, m_dir.path + "frame");
    ASSERT_EQ(frame.size(), size_t(480 * 270 * 3));
    ASSERT_EQ(drawn.size(), frame.size());
    int shown = 0;
    for (const int* colour : markers) {
      const Blob want = FindColour(drawn, colour), got = FindColour(frame, colour);
      if (want.count < 10) {
        EXPECT_LT(got.count, 5) << colour[0] << "," << colour[1] << "," << colour[2];
        continue;
      }
      ++shown;
      EXPECT_GT(got.count, want.count / 2) << colour[0] << "," << colour[1] << "," << colour[2];
      EXPECT_LT(std::hypot(got.x - want.x, got.y - want.y), 6.0) << colour[0] << "," << colour[1] << "," << colour[2];
    }
    EXPECT_GE(shown, 2);
  }
  // The popup menu open now, its item clicked with the mouse.
  static void ChooseFromPopup(int textId) {
    QMenu* menu = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 3000));
    QAction* item = MenuItem(menu, textId);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled()) << textId;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    test::Pump(100);
  }
};

}  // namespace

TEST_F(FlatVideoFlow, KeysFromTheMouseAndKFollowedAndExported) {
  const std::string clip = StillSceneClip(m_dir.path + "walk.mp4", 75);
  QPointer<CFlatVideoDlg> exporter;  // a child of the main window
  CViewPathCommands::SetFlatVideoLauncher([&](QWidget* parent, const QString& file, const std::string& json) {
    exporter = new CFlatVideoDlg(parent, file, json);
    exporter->show();
  });
  CDevuvOvezazDlg window;
  OpenPaused(window, clip);
  QTest::mouseClick(PanelButton(window, kPanelTile), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return window.Player().Renderer()->ShownMode() == kModeTile; }, 5000));
  CSliderCtrlEx* bar = window.ControlBar()->SeekBar();
  const keyframes::ViewPath& path = window.ViewPath().Path();

  // Three keys, a quarter turn apart: the panel's Key button, K, the button.
  SeekTo(window, 0.2);
  QTest::mouseClick(PanelButton(window, kPanelKey), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return path.keys.size() == 1; }, 3000));
  Turn(window, 9);
  SeekTo(window, 0.45);
  QTest::keyClick(&window, Qt::Key_K);
  ASSERT_TRUE(WaitFor([&] { return path.keys.size() == 2; }, 3000));
  Turn(window, 9);
  SeekTo(window, 0.7);
  QTest::mouseClick(PanelButton(window, kPanelKey), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return path.keys.size() == 3; }, 3000)) << path.keys.size();
  EXPECT_EQ(path.mode, keyframes::PathMode::kTile);
  EXPECT_NEAR(YawDistance(path.keys[1].yaw, path.keys[0].yaw), 90, 3);
  EXPECT_NEAR(YawDistance(path.keys[2].yaw, path.keys[0].yaw), 180, 3);
  EXPECT_EQ(bar->Marks().size(), 3u);
  std::string error;
  EXPECT_TRUE(test::FileExists(app::StoredPathFile(clip, &error))) << error;

  // A fourth key goes with Delete, another with its mark's menu.
  SeekTo(window, 0.9);
  QTest::keyClick(&window, Qt::Key_K);
  ASSERT_TRUE(WaitFor([&] { return path.keys.size() == 4; }, 3000));
  QTest::keyClick(&window, Qt::Key_Delete);
  EXPECT_EQ(path.keys.size(), 3u);
  QTest::keyClick(&window, Qt::Key_K);
  ASSERT_TRUE(WaitFor([&] { return bar->Marks().size() == 4; }, 3000));
  const QPoint fourth(bar->MarkPixel(3), 8);
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, fourth, bar->mapToGlobal(fourth));
  QApplication::sendEvent(bar, &rightClick);
  ChooseFromPopup(ui::kStrDeleteKey);
  ASSERT_EQ(path.keys.size(), 3u);
  EXPECT_EQ(bar->Marks().size(), 3u);

  // A click on the first mark goes to its time with its view.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->MarkPixel(0), 8));
  EXPECT_TRUE(WaitFor([&] { return std::abs(window.Player().GetTime() / 1000.0 - path.keys[0].time) < 0.1; }, 5000));
  EXPECT_LT(YawDistance(Camera(window).fYaw, path.keys[0].yaw), 0.5);

  // Follow path from the start: the first key's view is held until its
  // time, the last one's after it.
  SeekTo(window, 0.0);
  QTest::mouseClick(PanelButton(window, kPanelPath), Qt::LeftButton);
  ChooseFromPopup(ui::kStrFollowPath);
  EXPECT_TRUE(window.ViewPath().IsFollowing());
  EXPECT_LT(YawDistance(Camera(window).fYaw, path.keys[0].yaw), 0.5);
  ASSERT_TRUE(WaitFor([&] { return window.Player().State() == kStatePlaying; }, 5000));
  const keyframes::ViewKey last = path.keys[2];
  // The view is stepped after each drawn frame, so it may trail the
  // engine's time by a frame.
  EXPECT_TRUE(WaitFor([&] { return window.Player().GetTime() / 1000.0 > last.time + 0.1 &&
                                   YawDistance(Camera(window).fYaw, last.yaw) < 0.5; }, 10000))
      << Camera(window).fYaw << " at " << window.Player().GetTime();
  // Paused before the clip ends (the end closes it).
  Click(window.ControlBar(), CBOTTOMDLG::kIdPlay);
  ASSERT_TRUE(WaitFor([&] { return window.Player().State() == kStatePaused; }, 5000));

  // Export the path's JSON, then the flat video from the same menu.
  QTest::mouseClick(PanelButton(window, kPanelPath), Qt::LeftButton);
  ChooseFromPopup(ui::kStrExportPath);
  keyframes::ViewPath exported;
  ASSERT_TRUE(keyframes::LoadViewPath(m_dir.path + "path.json", &exported, &error)) << error;
  ASSERT_EQ(exported.keys.size(), 3u);
  QTest::mouseClick(PanelButton(window, kPanelPath), Qt::LeftButton);
  ChooseFromPopup(ui::kStrExportFlatVideo);
  ASSERT_FALSE(exporter.isNull());
  EXPECT_EQ(window.Player().State(), kStatePaused) << "the player rests while exporting";
  EXPECT_EQ(ControlById<QComboBox>(exporter.data(), 1180)->currentIndex(), 0);  // 1920 x 1080
  ControlById<QComboBox>(exporter.data(), 1097)->setCurrentIndex(0);            // Low

  // Stop leaves nothing, and Start is ready again.
  Click(exporter.data(), 1157);
  ASSERT_TRUE(WaitFor([&] { return Writing(); }, 30000));
  Click(exporter.data(), 1048);
  ASSERT_TRUE(WaitFor([&] { return !exporter->JobRunning() && Button(exporter.data(), 1157)->isEnabled(); }, 10000));
  test::Pump(100);
  EXPECT_FALSE(Writing());
  EXPECT_FALSE(test::FileExists(m_folder + "walk_flat_0.mp4"));
  EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().text.toStdString();

  Click(exporter.data(), 1157);
  ASSERT_TRUE(WaitFor([&] { return !exporter->JobRunning() && SawBox(ui::kStrAskOpenOutputDir); }, 600000));
  const std::string out = m_folder + "walk_flat_0.mp4";
  ASSERT_EQ(exporter->LastOutputPath(), out);
  EXPECT_EQ(exporter->ProgressText(), ui::LoadUiString(ui::kStrProgress) + ":100% ");
  EXPECT_EQ(test::ProbeDouble(out, "v:0", "stream=nb_frames"), 75);
  EXPECT_EQ(test::ProbeDouble(out, "v:0", "stream=width"), 1920);
  EXPECT_FALSE(test::ProbeSaysEquirectangular(out));
  EXPECT_EQ(IsStitchedMp4(out.c_str()), 0);

  // Each key's frame is kuvo-cli's drawing of that key's view.
  for (size_t i = 0; i < exported.keys.size(); ++i) {
    SCOPED_TRACE("key " + std::to_string(i));
    const keyframes::ViewKey& k = exported.keys[i];
    ExpectFrameShows(clip, out, std::min(74, int(std::lround(k.time * kFps))), k.time, {k.yaw, k.pitch, k.fov});
  }

  // The part picked in the window's trim preview, 40 % to 60 % of the clip:
  // the first and last keys lie outside it and still steer the view, which
  // the path gives at each frame's time in the source.
  CTranscodePreviewDlg* preview = exporter->Preview();
  ASSERT_TRUE(WaitFor([&] { return test::PreviewReady(preview); }, 20000));
  EXPECT_EQ(exporter->ClipLengthText(), ClipLength(preview->LengthMs())) << "the whole clip until a range is set";
  test::DragThumb(preview->RangeSlider(), 0, 40, false);
  test::DragThumb(preview->RangeSlider(), 100, 60, true);
  ASSERT_TRUE(WaitFor([&] { return preview->Lower() > 0 && preview->Upper() < 100; }, 3000));
  test::Pump(100);
  const kuvo::exporter::TimeRange range =
      kuvo::exporter::RangeFromPercent(preview->Lower(), preview->Upper(), preview->LengthMs());
  EXPECT_EQ(exporter->ClipLengthText(), ClipLength(range.lengthMs));
  EXPECT_EQ(preview->StartText(), QString::fromStdString(ui::FormatClockTenths(range.startMs)));
  EXPECT_LT(exported.keys[0].time * 1000, range.startMs);
  EXPECT_GT(exported.keys[2].time * 1000, range.startMs + range.lengthMs);
  m_boxes.clear();
  Click(exporter.data(), 1157);
  ASSERT_TRUE(WaitFor([&] { return !exporter->JobRunning() && SawBox(ui::kStrAskOpenOutputDir); }, 600000));
  const std::string part = m_folder + "walk_flat_1.mp4";
  ASSERT_EQ(exporter->LastOutputPath(), part);
  // The source frames whose times lie in [start, end).
  const int firstFrame = int((range.startMs * kFps + 999) / 1000);
  const int lastFrame = int(((range.startMs + range.lengthMs) * kFps + 999) / 1000) - 1;
  ASSERT_GT(lastFrame, firstFrame);
  EXPECT_EQ(test::ProbeDouble(part, "v:0", "stream=nb_frames"), lastFrame - firstFrame + 1);
  EXPECT_NEAR(test::ProbeDouble(part, "v:0", "stream=duration"), double(lastFrame - firstFrame + 1) / kFps, 1e-3);
  for (const int frame : {firstFrame, lastFrame}) {
    SCOPED_TRACE("source frame " + std::to_string(frame));
    const double time = double(frame) / kFps;
    ExpectFrameShows(clip, part, frame - firstFrame, time, keyframes::ViewAt(exported, time));
  }

  // A part narrower than the time between two frames, as the whole-percent
  // steps of a clip this short can give: said as such, and nothing written.
  const auto holdsFrame = [&](int lower) {
    const kuvo::exporter::TimeRange r = kuvo::exporter::RangeFromPercent(lower, lower + 1, preview->LengthMs());
    return (r.startMs * kFps + 999) / 1000 * 1000 < (r.startMs + r.lengthMs) * kFps;
  };
  int empty = 0;
  while (empty < 99 && holdsFrame(empty)) ++empty;
  ASSERT_LT(empty, 99);
  test::DragThumb(preview->RangeSlider(), preview->Lower(), empty, false);
  test::DragThumb(preview->RangeSlider(), preview->Upper(), empty + 1, true);
  ASSERT_TRUE(WaitFor([&] { return preview->Lower() == empty && preview->Upper() == empty + 1; }, 3000));
  m_boxes.clear();
  Click(exporter.data(), 1157);
  ASSERT_TRUE(WaitFor([&] { return !exporter->JobRunning() && !m_boxes.empty(); }, 60000));
  EXPECT_TRUE(m_boxes[0].text.contains(ui::LoadUiString(ui::kStrRangeHoldsNoFrame))) << m_boxes[0].text.toStdString();
  EXPECT_FALSE(Writing());
  EXPECT_FALSE(test::FileExists(m_folder + "walk_flat_2.mp4"));
  EXPECT_TRUE(Button(exporter.data(), 1157)->isEnabled());
}

// The path is found again by the file's content: a renamed copy has it,
// another clip has none, and a damaged stored file is named and left alone;
// an import is checked as a stored file is, and stored.
TEST_F(FlatVideoFlow, StoredPathFollowsTheContentNotTheNameAndImportsAreChecked) {
  const std::string clip = StillSceneClip(m_dir.path + "a.mp4", 30);
  {
    CDevuvOvezazDlg window;
    OpenPaused(window, clip);
    QTest::mouseClick(PanelButton(window, kPanelTile), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return window.Player().Renderer()->ShownMode() == kModeTile; }, 5000));
    QTest::keyClick(&window, Qt::Key_K);
    ASSERT_TRUE(WaitFor([&] { return window.ViewPath().Path().keys.size() == 1; }, 3000));
  }
  std::filesystem::copy_file(clip, m_dir.path + "renamed.mp4");
  const std::string other = StillSceneClip(m_dir.path + "b.mp4", 31);
  struct Case {
    std::string file;
    size_t keys;
  };
  for (const Case& c : {Case{m_dir.path + "renamed.mp4", 1}, Case{other, 0}}) {
    SCOPED_TRACE(c.file);
    CDevuvOvezazDlg window;
    OpenPaused(window, c.file);
    EXPECT_EQ(window.ViewPath().Path().keys.size(), c.keys);
    EXPECT_TRUE(WaitFor([&] { return window.ControlBar()->SeekBar()->Marks().size() == c.keys; }, 3000));
  }
  std::string error;
  const std::string stored = app::StoredPathFile(clip, &error);
  std::ofstream(stored, std::ios::trunc) << "{\"version\": 1, \"keys\": []";
  CDevuvOvezazDlg window;
  OpenPaused(window, clip);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(m_boxes[0].text.startsWith(ui::LoadUiString(ui::kStrStoredPathUnusable).arg(QString())));
  EXPECT_TRUE(m_boxes[0].text.contains(QString::fromStdString(stored))) << m_boxes[0].text.toStdString();
  EXPECT_TRUE(window.ViewPath().Path().keys.empty());
  EXPECT_TRUE(test::FileExists(stored)) << "left for the user to look at";

  // Import reads with the same checks: a bad file is named with its reason
  // and changes nothing; a good one becomes the video's stored path.
  m_boxes.clear();
  std::ofstream(m_dir.path + "path.json", std::ios::trunc)
      << R"({"version": 1, "mode": "tile", "keys": [{"time": 0, "yaw": 0, "pitch": 0, "fov": 20}]})";
  QTest::mouseClick(PanelButton(window, kPanelPath), Qt::LeftButton);
  ChooseFromPopup(ui::kStrImportPath);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("keys[0].fov"))) << m_boxes[0].text.toStdString();
  EXPECT_TRUE(window.ViewPath().Path().keys.empty());
  std::ofstream(m_dir.path + "path.json", std::ios::trunc)
      << R"({"version": 1, "mode": "planet", "keys": [{"time": 0.2, "yaw": 10, "pitch": 0, "fov": 120},)"
      << R"( {"time": 0.8, "yaw": 40, "pitch": 10, "fov": 140}]})";
  QTest::mouseClick(PanelButton(window, kPanelPath), Qt::LeftButton);
  ChooseFromPopup(ui::kStrImportPath);
  EXPECT_EQ(window.ViewPath().Path().keys.size(), 2u);
  EXPECT_EQ(window.ControlBar()->SeekBar()->Marks().size(), 2u);
  keyframes::ViewPath kept;
  EXPECT_EQ(app::LoadStoredPath(clip, &kept, &error), app::StoredPathState::kLoaded) << error;
  EXPECT_EQ(kept.mode, keyframes::PathMode::kPlanet);
}
