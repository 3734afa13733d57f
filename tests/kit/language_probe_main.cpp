// Test helper: records the language it started in, one line per start in
// the file named by its argument. On its first start it picks the other
// language in the language dialog, which stores it and restarts the
// program with the same arguments; the second start just exits.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTimer>

#include "ui/kit/button_ex.h"
#include "ui/kit/dlg_set_language.h"
#include "ui/kit/strings.h"

int main(int argc, char** argv) {
  kuvo::ui::ApplyStoredUiLanguage();
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  QFile log(QString::fromLocal8Bit(argv[1]));
  if (!log.open(QIODevice::Append | QIODevice::Text)) return 3;
  const bool chinese = kuvo::ui::CurrentUiLanguage() == kuvo::ui::UiLanguage::kChinese;
  log.write(chinese ? "zh " : "en ");
  log.write(kuvo::ui::LoadUiString(kuvo::ui::kStrSelectLanguage).toUtf8());
  log.write("\n");
  log.close();
  QFile written(log.fileName());
  if (!written.open(QIODevice::ReadOnly)) return 4;
  if (written.readAll().count('\n') > 1) return 0;  // the restarted instance

  kuvo::CDlgSetLanguage dialog;
  dialog.show();
  QTimer::singleShot(100, [&] {
    dialog.Combo()->setCurrentIndex(chinese ? kuvo::CDlgSetLanguage::kIndexEnglish : kuvo::CDlgSetLanguage::kIndexChinese);
    dialog.OkButton()->click();
  });
  return app.exec();
}
