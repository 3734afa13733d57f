// The player window. With a file argument it opens that file at once, the
// way a drop onto the window does.
#include <QApplication>
#include <QStringList>

#include <cstdio>

#include "app/program_folders.h"
#include "ui/main/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kuvo::app::StartupThemeId();
  kuvo::CDevuvOvezazDlg window;
  window.show();
  const QStringList args = QApplication::arguments();
  if (args.size() > 1) window.OpenFile(args.at(1));
  return app.exec();
}
