#pragma once
// What the export windows share: a borderless window with a caption strip
// (its top 31 rows drag it), and controls that carry their text, tooltip
// and accessible name from the string table.
#include <QDialog>
#include <QPoint>
#include <QString>

class QAbstractButton;
class QLabel;

namespace kuvo {

// The export windows' strip height: a press there drags the window.
constexpr int kDragStripHeight = 31;

class CExportDialog : public QDialog {
  Q_OBJECT
 public:
  CExportDialog(QWidget* parent, int titleId, int width, int height);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  bool m_bDragging = false;
  QPoint m_ptGrab;
};

// A push button named by string `textId` (text, tooltip and accessible
// name), with the dialog-template id as its object name.
QAbstractButton* MakeButton(QWidget* parent, int controlId, int textId);
// A caption-strip button showing `glyph`, named by string `nameId`.
QAbstractButton* MakeStripButton(QWidget* parent, int controlId, const QString& glyph, int nameId);
QLabel* MakeLabel(QWidget* parent, int controlId, int textId);

// The control of a dialog by its template id ("1157" -> Start).
template <typename T>
T* ControlById(const QWidget* dialog, int controlId) {
  return dialog->findChild<T*>(QString::number(controlId));
}

}  // namespace kuvo
