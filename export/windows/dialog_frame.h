#pragma once
// What the export windows share: a borderless window with a caption strip
// (its top 31 rows drag it), and controls that carry their text, tooltip
// and accessible name from the string table.
#include <QDialog>
#include <QPoint>
#include <QString>
#include <QUrl>

#include "ui/kit/png_ids.h"

class QAbstractButton;
class QLabel;

namespace kuvo {

class CButtonEx;

// The export windows' strip height: a press there drags the window.
constexpr int kDragStripHeight = 31;

class CExportDialog : public QDialog {
  Q_OBJECT
 public:
  CExportDialog(QWidget* parent, int titleId, int width, int height);

 protected:
  // The window's own Close. The window manager's close and Escape take the
  // same way, so a window with a job running asks before it goes; what a
  // window decides to end it calls AcceptClose().
  virtual void CloseClicked() { AcceptClose(); }
  void AcceptClose();
  bool CloseAccepted() const { return m_bCloseAccepted; }

  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  bool m_bCloseAccepted = false;
  bool m_bDragging = false;
  QPoint m_ptGrab;
};

// A skinned button from `images` with the words of string `textId` on it
// (its tooltip and accessible name too); the dialog-template id is its
// object name. Sized to its picture.
CButtonEx* MakeTextButton(QWidget* parent, int controlId, int textId, const png::ButtonImages& images);
// A picture-only button, named by string `nameId` for tooltips and screen
// readers.
CButtonEx* MakePictureButton(QWidget* parent, int controlId, const png::ButtonImages& images, int nameId);
QLabel* MakeLabel(QWidget* parent, int controlId, int textId);
// Opens a folder or a web page with the desktop's own program; where there
// is none, a box says so and shows the path or address instead.
bool OpenOrShowWhere(QWidget* owner, const QUrl& url);

// The control of a dialog by its template id ("1157" -> Start).
template <typename T>
T* ControlById(const QWidget* dialog, int controlId) {
  return dialog->findChild<T*>(QString::number(controlId));
}

}  // namespace kuvo
