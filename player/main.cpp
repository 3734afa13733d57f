// The player window. With a file argument it opens that file at once, the
// way a drop onto the window does.
#include <QApplication>
#include <QIcon>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/startup_theme.h"
#include "engine/camera_probe_task.h"
#include "platform/freed_memory.h"
#include "platform/safe_output.h"
#include "export/windows/composite_dlg.h"
#include "export/windows/flat_video_dlg.h"
#include "platform/program_version.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/png_resource.h"
#include "ui/kit/strings.h"
#include "ui/main/main_window.h"

namespace {

constexpr const char* kUsage =
    "Usage: kuvo [FILE]\n"
    "Plays a camera video or photo (or a stitched panorama) and lets you look around it.\n"
    "Without FILE the window opens empty: open a file with its Open button or drop one onto it.\n"
    "\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  // Options are looked at before a window or a display is needed.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("kuvo %s\n", kuvo::ProgramVersion());
      return 0;
    }
    if (std::strcmp(argv[i], "--") == 0) break;
  }
  kuvo::MapLargeBlocksOnTheirOwn();
  // INT, TERM, HUP and QUIT take this run's unfinished screenshots,
  // recordings and claimed names with them.
  kuvo::InstallOutputCleanupOnSignals();
  // The language stored by the language dialog decides before the first
  // window (and its first string) exists.
  kuvo::ui::ApplyStoredUiLanguage();
  QApplication app(argc, argv);
  kuvo::ui::ApplyKitApplicationLook();
  QApplication::setWindowIcon(kuvo::ui::ProgramIcon());
  QApplication::setDesktopFileName(QStringLiteral("kuvo-player"));
  // Qt has taken its own options (-platform, ...) out of the list.
  QStringList args = QApplication::arguments();
  args.removeFirst();
  const bool separated = !args.isEmpty() && args.first() == QLatin1String("--");
  if (separated) args.removeFirst();
  if (!separated && !args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
    std::fprintf(stderr, "kuvo: unknown option %s\n%s", args.first().toLocal8Bit().constData(), kUsage);
    return 2;
  }
  kuvo::app::StartupThemeId();
  // The control bar's convert button opens the converter on the file that plays.
  kuvo::CDevuvOvezazDlg::SetConverterLauncher(&kuvo::RunConverter);
  kuvo::CViewPathCommands::SetFlatVideoLauncher(&kuvo::RunFlatVideoExport);
  kuvo::CDevuvOvezazDlg window;
  window.show();
  if (!args.isEmpty()) window.OpenFile(args.first());
  const int status = app.exec();
  if (kuvo::CameraProbeTask::StillRunning() > 0) {
    // An examination the user stopped waiting for still runs inside a media
    // library; a normal exit would destroy that library's globals under it.
    std::fflush(nullptr);
    _exit(status);
  }
  return status;
}
