/*
 * Lets the user pick one of two UI languages. On a change it writes the choice to the language
 * file and relaunches the program. OnOK makes the decision and sets m_bRestart; the relaunch
 * itself happens in closeEvent through the replaceable launcher. After that, queued calls close
 * the owner window or quit the application.
 */
#include "ui/kit/dlg_set_language.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ui/kit/button_ex.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/language_file.h"
#include "ui/kit/message_box.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/strings.h"

namespace kuvo {

RestartCommand BuildRestartCommand(const QStringList& arguments) {
  return {QCoreApplication::applicationFilePath(), arguments};
}

// By default the relaunch reuses this run's arguments without the program name, and starts a
// detached process that outlives this one.
CDlgSetLanguage::CDlgSetLanguage(QWidget* parent)
    : QDialog(parent),
      m_pText(new QLabel(this)),
      m_pCombo(new QComboBox(this)),
      m_pOk(new CButtonEx(this)),
      m_restartArguments(QCoreApplication::arguments().mid(1)),
      m_launcher([](const RestartCommand& c) { return QProcess::startDetached(c.program, c.arguments); }) {
  // A window of its own: it takes the kit's palette itself (a light face
  // here put the kit's light text on a light ground).
  ui::ApplyKitLook(this);
  setWindowTitle(ui::LoadUiString(ui::kStrSwitchLanguage));
  m_pText->setText(ui::LoadUiString(ui::kStrSelectLanguage));
  m_pText->setFont(ui::KitTextFont());
  m_pText->setBuddy(m_pCombo);
  // CurrentIndex and OnOK work by position, not by the stored id, so the item order must match
  // kIndexEnglish and kIndexChinese.
  m_pCombo->addItem(QStringLiteral("English(United States)"), ui::kLanguageIdEnglish);
  m_pCombo->addItem(QString::fromUtf8("中文(简体，中国)"), ui::kLanguageIdChinese);
  m_pCombo->setCurrentIndex(CurrentIndex());
  m_pCombo->setAccessibleName(ui::LoadUiString(ui::kStrLanguage));
  m_pOk->SetImages(png::kLanguageOk);
  m_pOk->ShowText(true);
  m_pOk->SetText(ui::LoadUiString(ui::kStrConfirm));
  m_pOk->SetTooltipText(ui::LoadUiString(ui::kStrConfirm));
  // The words in the text face of every other window, with room on both
  // sides on the export windows' button face.
  m_pOk->SetButtonFont(ui::KitTextFont());
  connect(m_pOk, &QAbstractButton::clicked, this, &CDlgSetLanguage::OnOK);
  // LayOut reads width(), so the size is set first.
  resize(240, 140);
  LayOut();
}

int CDlgSetLanguage::CurrentIndex() {
  return ui::CurrentUiLanguage() == ui::UiLanguage::kChinese ? kIndexChinese : kIndexEnglish;
}

// Positions are fixed. A label hint of 100 x 16 puts the label at (10, 8) sized 110 x 19, and the
// combo at top 35, as wide as the dialog less 20. OK sits right-aligned, 8 px under the combo.
void CDlgSetLanguage::LayOut() {
  const QSize text = m_pText->sizeHint();
  m_pText->setGeometry(10, 8, text.width() + 10, text.height() + 3);
  const int comboTop = text.height() + 19;
  m_pCombo->setGeometry(10, comboTop, width() - 20, m_pCombo->sizeHint().height());
  const QSize ok = m_pOk->sizeHint();
  m_pOk->setGeometry(width() - 10 - ok.width(), comboTop + m_pCombo->height() + 8, ok.width(), ok.height());
}

void CDlgSetLanguage::OnOK() {
  const int selected = m_pCombo->currentIndex();
  // An index below zero (no choice) or the language already in use writes nothing.
  if (selected < 0 || selected == CurrentIndex()) {
    close();
    return;
  }
  const uint32_t id = selected == kIndexChinese ? ui::kLanguageIdChinese : ui::kLanguageIdEnglish;
  const std::string path = ui::LanguageFilePath();
  // An empty path is reported as EACCES, so it takes the same message path as a failed write.
  const int error = path.empty() ? EACCES : ui::WriteLanguageFile(path, id);
  if (error != 0) {
    std::printf("could not write %s: %s\n", path.c_str(), std::strerror(error));
    ui::UiMessageBox(this, ui::LoadUiString(ui::kStrLanguageNotSaved) + QLatin1Char('\n') +
                               QString::fromStdString(path.empty() ? std::string(ui::kLanguageFileName) : path) +
                               QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    close();
    return;
  }
  m_bRestart = true;
  // The close is queued, so it runs after the click handler returns, with the flag already set for
  // closeEvent.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CDlgSetLanguage::closeEvent(QCloseEvent* event) {
  if (m_bRestart) {
    // The flag is cleared before launching, so a later close of the same dialog does not start a
    // second instance.
    m_bRestart = false;
    // Like the shell start of the original, a failed start is not reported;
    // the running instance closes all the same.
    if (!m_launcher(BuildRestartCommand(m_restartArguments))) std::printf("could not restart the program\n");
    // Queued, so the owner closes after this dialog's close finishes; with no owner the
    // application quits instead.
    if (QWidget* owner = parentWidget())
      QMetaObject::invokeMethod(owner, &QWidget::close, Qt::QueuedConnection);
    else
      QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
  }
  QDialog::closeEvent(event);
}

}  // namespace kuvo
