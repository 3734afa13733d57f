/*
 * Provides the frame shared by the export windows: a frameless, fixed-size dialog whose top
 * kDragStripHeight rows are painted as a caption strip and drag the window. The window manager's
 * close, Escape and a subclass's Close button all go to the virtual CloseClicked, and only
 * AcceptClose sets the flag that lets a close event through, so a subclass can refuse or delay
 * closing. The builders below give each button or label its string-table text and use the control
 * id as its object name, which is how ControlById finds it later.
 */
#include "export/windows/dialog_frame.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "platform/shell_open.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"

namespace kuvo {

// The title string serves as both window title and accessible name; the fixed size keeps the
// hand-placed child geometry valid.
CExportDialog::CExportDialog(QWidget* parent, int titleId, int width, int height) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  const QString title = ui::LoadUiString(titleId);
  setWindowTitle(title);
  setAccessibleName(title);
  setFixedSize(width, height);
  ui::ApplyKitLook(this);
}

void CExportDialog::mousePressEvent(QMouseEvent* e) {
  // A left press inside the strip records where the cursor sits relative to the frame's top-left.
  // For example, a press at global (500,300) with the frame at (400,280) stores (100,20), and
  // every move then places the frame at the cursor minus that offset.
  if (e->button() == Qt::LeftButton && e->position().y() < kDragStripHeight) {
    m_bDragging = true;
    m_ptGrab = e->globalPosition().toPoint() - frameGeometry().topLeft();
    e->accept();
    return;
  }
  QDialog::mousePressEvent(e);
}

void CExportDialog::mouseMoveEvent(QMouseEvent* e) {
  if (m_bDragging) {
    move(e->globalPosition().toPoint() - m_ptGrab);
    e->accept();
    return;
  }
  QDialog::mouseMoveEvent(e);
}

void CExportDialog::mouseReleaseEvent(QMouseEvent* e) {
  // Any release ends the drag, even one whose press began outside the strip.
  m_bDragging = false;
  QDialog::mouseReleaseEvent(e);
}

void CExportDialog::AcceptClose() {
  // The flag is set first so that any close event that follows passes through instead of going
  // back to CloseClicked.
  m_bCloseAccepted = true;
  done(QDialog::Accepted);
}

void CExportDialog::closeEvent(QCloseEvent* e) {
  if (m_bCloseAccepted) {
    QDialog::closeEvent(e);
    return;
  }
  // The event is ignored so the window stays open; CloseClicked decides, and ends the window
  // through AcceptClose when it agrees.
  e->ignore();
  CloseClicked();
}

void CExportDialog::keyPressEvent(QKeyEvent* e) {
  // Escape is taken here rather than by QDialog's reject, so it asks the same questions as Close.
  if (e->key() == Qt::Key_Escape) {
    CloseClicked();
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void CExportDialog::paintEvent(QPaintEvent*) {
  // The strip as the main window's caption bar draws it.
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, width(), kDragStripHeight), ui::kLookBar);
  painter.setPen(ui::kLookEdge);
  painter.drawLine(0, kDragStripHeight - 1, width(), kDragStripHeight - 1);
  painter.setFont(ui::KitTitleFont());
  painter.setPen(ui::kLookTitle);
  painter.drawText(QRect(12, 0, width() - 24, kDragStripHeight), Qt::AlignVCenter | Qt::AlignLeft, windowTitle());
  painter.setPen(ui::kLookBorder);
  // The rectangle is shrunk by one pixel so the right and bottom border lines fall inside the
  // widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

CButtonEx* MakeTextButton(QWidget* parent, int controlId, int textId, const png::ButtonImages& images) {
  auto* b = new CButtonEx(parent);
  // The numeric control id becomes the object name, which ControlById looks up.
  b->setObjectName(QString::number(controlId));
  b->SetImages(images);
  const QString text = ui::LoadUiString(textId);
  b->SetTooltipText(text);
  b->SetText(text);
  b->ShowText(true);
  b->resize(b->sizeHint());
  return b;
}

CButtonEx* MakePictureButton(QWidget* parent, int controlId, const png::ButtonImages& images, int nameId) {
  auto* b = new CButtonEx(parent);
  b->setObjectName(QString::number(controlId));
  b->SetImages(images);
  b->SetTooltipText(ui::LoadUiString(nameId));
  b->resize(b->sizeHint());
  return b;
}

bool OpenOrShowWhere(QWidget* owner, const QUrl& url) {
  // Falls back only when the shell cannot open the URL. A local file URL gets the no-file-manager
  // text with its local path; anything else gets the no-browser text with the full address.
  if (OpenWithShell(url)) return true;
  const bool folder = url.isLocalFile();
  const QString where = folder ? url.toLocalFile() : url.toString();
  ui::UiMessageBox(owner, ui::LoadUiString(folder ? ui::kStrNoFileManager : ui::kStrNoBrowser).arg(where));
  return false;
}

QLabel* MakeLabel(QWidget* parent, int controlId, int textId) {
  // A textId of 0 gives an empty label with no accessible name, for labels whose text is set
  // later.
  auto* l = new QLabel(textId ? ui::LoadUiString(textId) : QString(), parent);
  l->setObjectName(QString::number(controlId));
  if (textId) l->setAccessibleName(l->text());
  return l;
}

}  // namespace kuvo
