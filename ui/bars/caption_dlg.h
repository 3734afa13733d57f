#pragma once
// CCaptionDlg: the bar at the top of the main window. It shows the open
// file's name and the window buttons (minimise, maximise or restore,
// close); the window is dragged by the bar and a double click on it
// toggles the full screen. Like every bar it only posts messages to the
// main window.
#include <QString>
#include <QWidget>

namespace kuvo {

class CButtonEx;

class CCaptionDlg : public QWidget {
  Q_OBJECT
 public:
  // Control ids of the template, kept as object names.
  enum : int { kIdMinimise = 1064, kIdMaximise = 1065, kIdClose = 1066 };
  static constexpr int kButtonSize = 30;

  explicit CCaptionDlg(QWidget* owner);

  // The file name shown on the bar; empty clears it.
  void SetTitle(const QString& title);
  const QString& Title() const { return m_strTitle; }
  // true: the maximise picture and tooltip; false: the restore ones.
  void SetMaxSymbol(bool bMaximise);
  // While a screen recording runs the window buttons do nothing.
  void SetRecording(bool bRecording) { m_bRecording = bRecording; }
  bool IsHovered() const { return m_bHover; }
  void ApplyLanguage();

  CButtonEx* MinimiseButton() const { return m_pMin; }
  CButtonEx* MaximiseButton() const { return m_pMax; }
  CButtonEx* CloseButton() const { return m_pClose; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void Press(uint32_t message);

  CButtonEx* m_pMin;
  CButtonEx* m_pMax;
  CButtonEx* m_pClose;
  QString m_strTitle;
  bool m_bMaximiseShown = true;
  bool m_bRecording = false;
  bool m_bHover = false;
};

}  // namespace kuvo
