#pragma once
// CUploadDlg: a small panel inside the converter (and, hidden, the merger)
// whose buttons open a video site's upload page in the default browser and
// hide the panel again.
#include <QWidget>

namespace kuvo {

class CUploadDlg : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 150;
  explicit CUploadDlg(QWidget* parent);

  // Shown when hidden, hidden when shown (the converter's Upload button).
  void Toggle();

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace kuvo
