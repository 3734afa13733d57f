// Screenshots of the keyframe path for a person to look at: a clip with
// three keys on the seek bar and the panel's Key and Path buttons, the
// Path menu with Follow on, a key's own menu, and the flat-video window
// ready (a part of the clip picked in its trim preview) and during a job. Usage: path_shots OUTDIR [en|zh] (under an X
// server).
#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QTest>

#include "export/windows/flat_video_dlg.h"
#include "export/windows/transcode_preview_dlg.h"
#include "tests/export/export_fixtures.h"
#include "tests/export/shot_support.h"
#include "ui/bars/bottom_dlg.h"
#include "ui/bars/float_dlg.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/range_slider.h"
#include "ui/kit/slider_ctrl_ex.h"
#include "ui/kit/strings.h"
#include "ui/main/main_window.h"

using namespace kuvo;
using test::Pause;
using test::WaitFor;

namespace {
// Seeks to `percent` of the clip, then presses Right `turns` times and then K. The pauses let the
// seek and the key presses take effect before the next step.
void SetKeyAt(CDevuvOvezazDlg& window, int percent, int turns) {
  PostWindowMessage(&window, msg::kSeek, 0, percent);
  Pause(600);
  for (int i = 0; i < turns; ++i) QTest::keyClick(&window, Qt::Key_Right);
  Pause(400);
  QTest::keyClick(&window, Qt::Key_K);
}
// Polls for up to 3 s for the active popup to be a QMenu. It returns nullptr if none appears, and
// callers then skip that shot.
QMenu* OpenPopup() {
  QMenu* menu = nullptr;
  WaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 3000);
  return menu;
}
}  // namespace

int main(int argc, char** argv) {
  return test::RunShots(argc, argv, "path_shots", [](const test::ShotSession& shots) {
    // XDG_DATA_HOME points into the session's work folder, so data the window writes goes there.
    setenv("XDG_DATA_HOME", (shots.work + "data").c_str(), 1);
    const std::string clip = test::MakeCameraClip(shots.work, "harbour_walk.mp4", 1024, 300);
    // The launcher fills this pointer when the Path menu asks for a flat video, centring the
    // dialog over its parent, so main can wait for it and drive it.
    std::unique_ptr<CFlatVideoDlg> exporter;
    CViewPathCommands::SetFlatVideoLauncher([&](QWidget* parent, const QString& file, const std::string& json) {
      exporter = std::make_unique<CFlatVideoDlg>(parent, file, json);
      exporter->move(parent->geometry().center() - exporter->rect().center());
      exporter->show();
    });
    CDevuvOvezazDlg window;
    window.move(40, 40);
    window.show();
    window.OpenFile(QString::fromStdString(clip));
    // Playback must have drawn more than 3 frames before pausing, so keys are set on a shown
    // picture.
    WaitFor([&] { return window.Player().State() == kStatePlaying && window.Player().FramesDrawn() > 3; }, 30000);
    PostWindowMessage(&window, msg::kPlayPause);
    WaitFor([&] { return window.Player().State() == kStatePaused; }, 5000);
    // Tile mode is set both by message and on the panel itself.
    PostWindowMessage(&window, msg::kViewMode, 0, kModeTile);
    window.FloatPanel()->ShowMode(kModeTile);
    SetKeyAt(window, 15, 0);
    SetKeyAt(window, 45, 6);
    SetKeyAt(window, 80, 9);

    PostWindowMessage(&window, msg::kShowPanel);
    WaitFor([&] { return window.FloatPanel()->isVisible(); }, 3000);
    QCursor::setPos(window.FloatPanel()->Button(kPanelKey)->mapToGlobal(QPoint(15, 15)));
    Pause(800);
    test::ShootScreen(shots, window.frameGeometry(), "path_keys");

    // Following from 20 %, so the clip is still playing at the shot.
    PostWindowMessage(&window, msg::kSeek, 0, 20);
    Pause(600);
    window.ViewPath().SetFollowing(true);
    Pause(300);
    QCursor::setPos(window.FloatPanel()->Button(kPanelPath)->mapToGlobal(QPoint(15, 28)));
    window.FloatPanel()->Button(kPanelPath)->click();
    if (QMenu* menu = OpenPopup()) {
      Pause(500);
      test::ShootScreen(shots, window.frameGeometry(), "path_menu");
      menu->hide();
    }
    PostWindowMessage(&window, msg::kPlayPause);
    Pause(300);

    CSliderCtrlEx* bar = window.ControlBar()->SeekBar();
    // x is the pixel of the mark at index 1 on the seek bar. The context-menu event goes straight
    // to the bar at that point to open that key's own menu.
    const QPoint mark(bar->MarkPixel(1), 8);
    QCursor::setPos(bar->mapToGlobal(mark));
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, mark, bar->mapToGlobal(mark));
    QApplication::sendEvent(bar, &rightClick);
    if (QMenu* menu = OpenPopup()) {
      Pause(500);
      test::ShootScreen(shots, window.frameGeometry(), "key_menu");
      menu->hide();
    }

    window.FloatPanel()->Button(kPanelPath)->click();
    if (QMenu* menu = OpenPopup()) {
      // The entry is found by its loaded text, so this works in either language.
      for (QAction* a : menu->actions()) {
        if (a->text() == ui::LoadUiString(ui::kStrExportFlatVideo)) a->trigger();
      }
      menu->hide();
    }
    WaitFor([&] { return exporter != nullptr; }, 3000);
    // If the launcher never ran, there is no window to shoot, so main fails.
    if (!exporter) return 1;
    CTranscodePreviewDlg* preview = exporter->Preview();
    // Waits for the preview to know the clip length and to sit paused, up to 20 s.
    WaitFor([&] {
      return preview->LengthMs() != CTranscodePreviewDlg::kUnknownLength && preview->Player().State() == kStatePaused;
    }, 20000);
    preview->RangeSlider()->MoveLower(20);
    preview->RangeSlider()->MoveUpper(75);
    Pause(800);
    test::ShootWindow(shots, exporter.get(), "flat_video_ready");
    ControlById<QAbstractButton>(exporter.get(), 1157)->click();
    // Waits until both the progress and the time-left text have moved off their zero readings, so
    // the shot shows a running job.
    WaitFor([&] { return !exporter->ProgressText().contains(QStringLiteral(":0.00")) &&
                         !exporter->TimeLeftText().endsWith(QStringLiteral("00:00:00")); }, 60000);
    test::ShootWindow(shots, exporter.get(), "flat_video_job");
    // After the click on 1048, the job stops, as the wait that follows checks.
    ControlById<QAbstractButton>(exporter.get(), 1048)->click();
    WaitFor([&] { return !exporter->JobRunning(); }, 10000);
    // The dialog is destroyed before the window closes, while its parent still exists.
    exporter.reset();
    window.close();
    return 0;
  });
}
