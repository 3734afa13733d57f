// One conversion job started from the converter window, timed from the
// Start click to the finish message, with the trim preview standing paused
// on the first frame. Usage (under an X server):
//   converter_window_bench CLIP OUTDIR [low|medium|high]
// Prints the seconds and the output path. converter_window_bench.sh runs it
// against kuvo-cli convert on the same clip.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/output_folder.h"
#include "export/windows/composite_dlg.h"
#include "export/windows/transcode_preview_dlg.h"
#include "ui/kit/message_box.h"

using namespace kuvo;

namespace {
// Runs the event loop as the program does, looking at `done` every 20 ms: a
// loop that spun processEvents took a whole core from the job it timed.
bool WaitFor(const std::function<bool()>& done, int ms) {
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done() || clock.elapsed() >= ms) loop.quit();
  });
  poll.start(20);
  if (!done()) loop.exec();
  return done();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: converter_window_bench CLIP OUTDIR [low|medium|high]\n");
    return 2;
  }
  const std::string clip = argv[1];
  std::string folder = argv[2];
  if (folder.back() != '/') folder += '/';
  const std::string quality = argc > 3 ? argv[3] : "medium";
  // The settings file of this run stays out of the user's.
  char work[] = "/tmp/kuvo-window-bench-XXXXXX";
  if (!mkdtemp(work)) return 1;
  setenv("XDG_RUNTIME_DIR", work, 1);
  setenv("XDG_CONFIG_HOME", work, 1);
  QApplication app(argc, argv);
  app::SaveOutputFolder(folder);

  bool finished = false;
  QString last;
  ui::SetMessageBoxHandler([&](const QString& text, const QString&, ui::BoxButtons) {
    finished = true;
    last = text;
    return int(ui::kBoxCancel);
  });
  CCompositeDlg converter;
  converter.show();
  converter.Preset(QString::fromStdString(clip), false);
  CTranscodePreviewDlg* preview = converter.Preview();
  if (!WaitFor([&] { return preview->LengthMs() != CTranscodePreviewDlg::kUnknownLength &&
                            preview->Player().State() == kStatePaused; }, 60000)) {
    std::fprintf(stderr, "the preview never stood paused on the clip\n");
    return 1;
  }
  converter.findChild<QComboBox*>(QStringLiteral("1097"))
      ->setCurrentIndex(quality == "low" ? 0 : quality == "high" ? 2 : 1);
  QElapsedTimer clock;
  clock.start();
  converter.findChild<QAbstractButton*>(QStringLiteral("1157"))->click();
  WaitFor([&] { return finished; }, 3600 * 1000);
  const double seconds = clock.elapsed() / 1000.0;
  if (converter.LastOutputPath().empty()) {
    std::fprintf(stderr, "the job failed: %s\n", last.toUtf8().constData());
    return 1;
  }
  std::printf("window-job-seconds %.2f %s\n", seconds, converter.LastOutputPath().c_str());
  std::fflush(stdout);
  std::system((std::string("rm -rf '") + work + "'").c_str());
  return 0;
}
