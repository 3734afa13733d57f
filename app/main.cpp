// The player window. With a file argument it opens that file at once, the
// way a drop onto the window does.
#include <QApplication>
#include <QIcon>
#include <QStringList>

#include <cstdio>

#include "app/program_folders.h"
#include "ui/kit/png_resource.h"
#include "ui/kit/strings.h"
#include "ui/main/main_window.h"

int main(int argc, char** argv) {
  // The language stored by the language dialog decides before the first
  // window (and its first string) exists.
  kuvo::ui::ApplyStoredUiLanguage();
  QApplication app(argc, argv);
  QApplication::setWindowIcon(kuvo::ui::ProgramIcon());
  QApplication::setDesktopFileName(QStringLiteral("kuvo-player"));
  kuvo::app::StartupThemeId();
  kuvo::CDevuvOvezazDlg window;
  window.show();
  const QStringList args = QApplication::arguments();
  if (args.size() > 1) window.OpenFile(args.at(1));
  return app.exec();
}
