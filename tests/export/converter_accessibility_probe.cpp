// Test helper for the AT-SPI conversion check: the converter preset with a
// small generated camera clip, in the language given ("en" or "zh"), with
// its real message boxes, so that a screen reader or UI automation outside
// the process has to drive the whole job. Prints "ready" once the preview
// stands on its first frame, "finished PATH" when a job has written its
// output, and ends when the converter is closed (or after 120 s).
// With "main", a main window plays the same clip beside the converter, and
// "ready" waits for its first pictures too.
// Usage: converter_accessibility_probe WORKDIR en|zh [main]
#include <QApplication>
#include <QTimer>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/output_folder.h"
#include "export/windows/composite_dlg.h"
#include "export/windows/transcode_preview_dlg.h"
#include "platform/message_ids.h"
#include "platform/messages.h"
#include "platform/shared_library.h"
#include "tests/export/export_fixtures.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/strings.h"
#include "ui/main/main_window.h"

int main(int argc, char** argv) {
  using namespace kuvo;
  if (argc < 3) {
    std::fprintf(stderr, "usage: converter_accessibility_probe WORKDIR en|zh\n");
    return 2;
  }
  const std::string work = std::string(argv[1]) + "/";
  // The settings file and the output folder stay inside the test's folder.
  setenv("HOME", work.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (work + ".config").c_str(), 1);
  QApplication app(argc, argv);
  ui::ApplyKitApplicationLook();
  ui::SetUiLanguage(std::strcmp(argv[2], "zh") == 0 ? ui::UiLanguage::kChinese : ui::UiLanguage::kEnglish);
  SharedLibrary convert;  // the build's libconvert.so, found by name afterwards
  if (!convert.LoadPath(KUVO_CONVERT_LIBRARY)) return 1;
  convert.Keep();
  const std::string folder = work + "out/";
  if (mkdir(folder.c_str(), 0700) != 0 || !app::SaveOutputFolder(folder)) return 1;
  const std::string clip = test::MakeCameraClip(work, "walk.mp4", 256, 45);

  std::unique_ptr<CDevuvOvezazDlg> window;
  if (argc > 3 && std::strcmp(argv[3], "main") == 0) {
    window = std::make_unique<CDevuvOvezazDlg>();
    window->show();
    window->OpenFile(QString::fromStdString(clip));
  }
  CCompositeDlg converter;
  converter.show();
  converter.Preset(QString::fromStdString(clip), false);
  bool ready = false, finished = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const CTranscodePreviewDlg* preview = converter.Preview();
    if (!ready && preview->LengthMs() != CTranscodePreviewDlg::kUnknownLength &&
        (!window || window->Player().FramesDrawn() > 3)) {
      // The view-mode panel, as the pointer at the top of the picture
      // brings it.
      // Paused, so the short clip does not end (and close) meanwhile.
      if (window) {
        window->Player().Pause();
        PostWindowMessage(window.get(), msg::kShowPanel);
      }
      ready = true;
      std::printf("ready\n");
    }
    if (!finished && !converter.JobRunning() && !converter.LastOutputPath().empty()) {
      finished = true;
      std::printf("finished %s\n", converter.LastOutputPath().c_str());
    }
    if (ready && !converter.isVisible()) app.quit();
    std::fflush(stdout);
  });
  watch.start(50);
  QTimer::singleShot(120000, &app, &QCoreApplication::quit);
  return app.exec();
}
