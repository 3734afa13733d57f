#pragma once
// CDlgSetLanguage: choose English or Simplified Chinese. Choosing the
// language in use just closes the dialog; choosing the other one stores it
// in Language.ini (per-user configuration folder) and restarts the program:
// the same executable with the owner's arguments (by default those of this
// run), after which the owner window is closed. A failure to store the
// choice is shown in a message box and the program keeps running.
#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;

namespace kuvo {

class CButtonEx;

struct RestartCommand {
  QString program;
  QStringList arguments;
};
// The running executable with `arguments`.
RestartCommand BuildRestartCommand(const QStringList& arguments);

class CDlgSetLanguage : public QDialog {
  Q_OBJECT
 public:
  // Combo indexes, in the dialog's order.
  enum : int { kIndexEnglish = 0, kIndexChinese = 1 };

  explicit CDlgSetLanguage(QWidget* parent = nullptr);

  // What the restarted program is given, e.g. the file that is open now.
  void SetRestartArguments(const QStringList& arguments) { m_restartArguments = arguments; }
  // Starts the new instance; tests capture the command instead.
  using Launcher = std::function<bool(const RestartCommand&)>;
  void SetLauncher(Launcher launcher) { m_launcher = std::move(launcher); }

  // The index of the language in use (the dialog preselects it).
  static int CurrentIndex();

  QComboBox* Combo() const { return m_pCombo; }
  CButtonEx* OkButton() const { return m_pOk; }

  // The OK button's action.
  void OnOK();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void LayOut();

  QLabel* m_pText;
  QComboBox* m_pCombo;
  CButtonEx* m_pOk;
  QStringList m_restartArguments;
  Launcher m_launcher;
  bool m_bRestart = false;
};

}  // namespace kuvo
