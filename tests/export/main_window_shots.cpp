// Screenshots of the main window for a person to look at: a dual-fisheye
// clip playing with the floating view-mode panel shown, and the full
// screen with its bars hidden and brought back by the pointer, and a
// single-fisheye photo with the panel its kind offers, the right-click menu
// and the language dialog over it.
// Usage: main_window_shots OUTDIR [en|zh] (under an X server).
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "export/windows/composite_dlg.h"
#include "tests/export/export_fixtures.h"
#include "tests/export/shot_support.h"
#include "tools/scene/scene_camera_files.h"
#include "ui/bars/bottom_dlg.h"
#include "ui/bars/caption_dlg.h"
#include "ui/bars/float_dlg.h"
#include "ui/kit/dlg_set_language.h"
#include "ui/main/main_window.h"

using namespace kuvo;
using test::Pause;
using test::WaitFor;

int main(int argc, char** argv) {
  return test::RunShots(argc, argv, "main_window_shots", [](const test::ShotSession& shots) {
    // Twenty seconds: still playing through every shot.
    const std::string clip = test::MakeCameraClip(shots.work, "harbour_walk.mp4", 1920, 600);
    CDevuvOvezazDlg::SetConverterLauncher(&RunConverter);
    CDevuvOvezazDlg window;
    window.move(40, 40);
    window.show();
    window.OpenFile(QString::fromStdString(clip));
    WaitFor([&] { return window.Player().State() == kStatePlaying && window.CurrentPosition() > 10; }, 30000);

    PostWindowMessage(&window, msg::kShowPanel);
    WaitFor([&] { return window.FloatPanel()->isVisible(); }, 3000);
    Pause(500);
    test::ShootScreen(shots, window.frameGeometry(), "playing_panel");

    // A click into the picture puts the panel away, as a user does before
    // the full screen (the bars stay while it shows).
    PostWindowMessage(&window, msg::kLeftButtonDown);
    WaitFor([&] { return !window.FloatPanel()->isVisible(); }, 3000);
    PostWindowMessage(&window, msg::kToggleMaximised);
    WaitFor([&] { return window.IsMaximised() && window.isFullScreen(); }, 5000);
    WaitFor([&] { return !window.CaptionBar()->isVisible() && !window.ControlBar()->isVisible(); },
            CDevuvOvezazDlg::kBarsHideMs + 3000);
    Pause(500);
    const QRect screen = window.screen()->geometry();
    test::ShootScreen(shots, screen, "fullscreen_bars_hidden");

    // The pointer at the top and at the bottom brings the bars back.
    QTest::mouseMove(&window, QPoint(window.width() / 2, 10));
    WaitFor([&] { return window.CaptionBar()->isVisible(); }, 2000);
    QTest::mouseMove(&window, QPoint(window.width() / 2, window.height() - 10));
    WaitFor([&] { return window.ControlBar()->isVisible(); }, 2000);
    PostWindowMessage(&window, msg::kShowPanel);
    WaitFor([&] { return window.FloatPanel()->isVisible(); }, 3000);
    Pause(500);
    test::ShootScreen(shots, screen, "fullscreen_bars_shown");

    // Back to the window, on a single-fisheye camera photo.
    PostWindowMessage(&window, msg::kLeftButtonDown);
    WaitFor([&] { return !window.FloatPanel()->isVisible(); }, 3000);
    PostWindowMessage(&window, msg::kToggleMaximised);
    WaitFor([&] { return !window.IsMaximised() && !window.isFullScreen(); }, 5000);
    const std::string photo = shots.work + "garden_circle.jpg";
    std::string error;
    if (!scene::WriteSingleFisheyePhoto(photo, scene::ExampleSingleCamera(), 1920, 1080, &error)) {
      std::fprintf(stderr, "single-fisheye photo: %s\n", error.c_str());
      return 1;
    }
    window.OpenFile(QString::fromStdString(photo));
    Pause(1500);
    PostWindowMessage(&window, msg::kShowPanel);
    WaitFor([&] { return window.FloatPanel()->isVisible(); }, 3000);
    Pause(500);
    test::ShootScreen(shots, window.frameGeometry(), "single_fisheye_photo");

    // The right-click menu over the photo, its control bar below.
    PostWindowMessage(&window, msg::kLeftButtonDown);
    WaitFor([&] { return !window.FloatPanel()->isVisible(); }, 3000);
    QCursor::setPos(window.mapToGlobal(QPoint(window.width() / 2, window.height() / 2)));
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(window.width() / 2, window.height() / 2),
                                 window.mapToGlobal(QPoint(window.width() / 2, window.height() / 2)));
    QApplication::sendEvent(&window, &rightClick);
    WaitFor([&] { return window.PopupMenu()->isVisible(); }, 3000);
    Pause(500);
    test::ShootScreen(shots, window.frameGeometry(), "picture_menu");
    window.PopupMenu()->hide();

    // The language dialog as the picture menu opens it (modal: shot from a
    // timer while it runs, then closed).
    QTimer::singleShot(800, [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<CDlgSetLanguage*>(top); dialog && dialog->isVisible()) {
          test::ShootScreen(shots, dialog->frameGeometry().united(window.frameGeometry()), "language_dialog");
          dialog->reject();
        }
      }
    });
    PostWindowMessage(&window, msg::kCommand, msg::kCmdLanguage);
    Pause(2000);

    window.close();
    return 0;
  });
}
