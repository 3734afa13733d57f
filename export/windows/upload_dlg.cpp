/*
 * Builds the upload panel: one picture button per entry of exporter::kUploadPages, stacked in a
 * centred column. Each button hides the panel and opens its page's address. Toggle flips the
 * panel's visibility, and paintEvent draws its frame and the title above the buttons.
 */
#include "export/windows/upload_dlg.h"

#include <QPainter>
#include <QAbstractButton>

#include <iterator>
#include <QUrl>

#include "export/upload_pages.h"
#include "export/windows/dialog_frame.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/strings.h"

namespace kuvo {

namespace {
// Buttons 1033, 1034, 1035 in the order of the pages.
constexpr int kFirstButtonId = 1033;
struct ServiceButton {
  int nameId;
  png::ButtonImages images;
};
// Entries pair with kUploadPages by index, and the name ids run on consecutively from kStrYouTube.
// The static_assert below enforces only the count, not the order.
constexpr ServiceButton kServiceButtons[] = {{ui::kStrYouTube, png::kUploadYouTube},
                                             {ui::kStrYouTube + 1, png::kUploadFacebook},
                                             {ui::kStrYouTube + 2, png::kUploadYouku}};
static_assert(std::size(kServiceButtons) == exporter::kUploadPages.size());
}  // namespace

CUploadDlg::CUploadDlg(QWidget* parent) : QWidget(parent) {
  const QString title = ui::LoadUiString(ui::kStrUploadTo);
  setWindowTitle(title);
  setAccessibleName(title);
  setGeometry(0, 0, kWidth, kHeight);
  for (size_t i = 0; i < exporter::kUploadPages.size(); ++i) {
    const int index = static_cast<int>(i);
    CButtonEx* b = MakePictureButton(this, kFirstButtonId + index, kServiceButtons[i].images, kServiceButtons[i].nameId);
    // Button i sits at y = 34 + i * (height + 2), just below the title band that spans y 4..34.
    b->move((kWidth - b->width()) / 2, 34 + index * (b->height() + 2));
    const QUrl address(QString::fromLatin1(exporter::kUploadPages[i].address));
    connect(b, &QAbstractButton::clicked, this, [this, address] {
      // The panel hides before the page opens.
      hide();
      OpenOrShowWhere(window(), address);
    });
  }
  // The panel starts hidden; Toggle shows it.
  hide();
}

void CUploadDlg::Toggle() {
  // A hidden panel is shown and raised above its siblings; a shown one is hidden.
  setVisible(isHidden());
  if (isVisible()) raise();
}

void CUploadDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ui::kLookField);
  painter.setPen(ui::kLookBorder);
  // Shrinking the rectangle by one pixel keeps the right and bottom edges of the outline inside
  // the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setPen(ui::kLookText);
  // Over the column of buttons.
  painter.drawText(QRect(12, 4, width() - 24, 30), Qt::AlignCenter, windowTitle());
}

}  // namespace kuvo
