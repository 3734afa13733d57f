/*
 * Shows a modal box with buttons labelled in the interface language. When a process-wide handler
 * is set, it answers instead and no window is shown.
 */
#include "ui/kit/message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/kit/kit_look.h"
#include "ui/kit/strings.h"

namespace kuvo::ui {

namespace {
MessageBoxHandler& Handler() {
  // Created on first use; while it is empty, UiMessageBox shows the real box.
  static MessageBoxHandler handler;
  return handler;
}
}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

int UiMessageBox(QWidget* parent, const QString& text, const QString& caption, BoxButtons buttons) {
  if (Handler()) return Handler()(text, caption, buttons);
  QMessageBox box(parent);
  ApplyKitLook(&box);
  box.setWindowTitle(caption);
  box.setText(text);
  QPushButton* ok = box.addButton(LoadUiString(kStrOk), QMessageBox::AcceptRole);
  if (buttons == BoxButtons::kOkCancel) box.addButton(LoadUiString(kStrCancel), QMessageBox::RejectRole);
  box.setDefaultButton(ok);
  box.exec();
  // Every outcome but clicking OK, closing the box included, is Cancel.
  return box.clickedButton() == ok ? kBoxOk : kBoxCancel;
}

}  // namespace kuvo::ui
