// CListCtrlCl with its header, and the picture menu CMyMenu.
#include <QTest>

#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "ui/kit/list_ctrl_cl.h"
#include "ui/kit/my_menu.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/strings.h"

namespace kuvo {
namespace {

// Renders the viewport only, without the header, so y coordinates are those of the rows.
QImage RenderViewport(QAbstractScrollArea* view) {
  QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  view->viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The colour a progress picture shows `y` pixels into a cell of `height`
// it is stretched over (from its 2-pixel slice).
QColor SliceColour(int id, int height, int y) {
  QImage cell(10, height, QImage::Format_ARGB32_Premultiplied);
  cell.fill(Qt::transparent);
  QPainter p(&cell);
  const QImage picture = ui::LoadPngImage(id);
  // Only a slice 2 pixels wide starting at x 2, without the picture's top pixel row, is stretched
  // over the whole cell.
  ui::DrawPicture(p, QRectF(cell.rect()), picture, QRectF(2, 1, 2, ui::LogicalSize(picture).height() - 1));
  p.end();
  return cell.pixelColor(5, y);
}

// A 300 by 200 list with columns 50, 60 and 70 wide, so the column edges fall at 0, 50, 110 and
// 180, and three rows of text.
class ListTest : public testing::Test {
 protected:
  void SetUp() override {
    list_.resize(300, 200);
    list_.InsertColumn(0, QStringLiteral("Index"), 50);
    list_.InsertColumn(1, QStringLiteral("Input Files"), 60);
    list_.InsertColumn(2, QStringLiteral("State"), 70);
    for (int r = 0; r < 3; ++r) {
      list_.InsertItem(r, QString::number(r + 1));
      list_.SetItemText(r, 1, QStringLiteral("file%1.mp4").arg(r));
    }
    list_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list_));
  }
  QRect RowRect(int row) const { return list_.visualItemRect(list_.topLevelItem(row)); }
  CListCtrlCl list_;
};

TEST_F(ListTest, SelectedRowIsAProgressBarSplitInTheRightColumn) {
  struct Case {
    int progress;
    int boundary;  // columns at 0, 50, 110, 180
  };
  // 50 %: 1.5 columns done -> half of column 1 (50 + 30); 10 %: 0.3 of column 0;
  // 100 %: everything; 0 %: nothing.
  list_.SetItemText(1, 0, QString());  // no words over the sampled pixels
  // Row 1 is cleared so that no text covers the pixels sampled below.
  list_.SetItemText(1, 1, QString());
  // With 34 percent, 0.34 of the three columns is 1.02 columns: all of column 0, then 0.02 of the
  // 60 pixels of column 1 is 1.2, so the boundary is 50 plus 1, which is 51.
  for (const Case c : {Case{50, 80}, Case{10, 15}, Case{100, 180}, Case{0, 0}, Case{34, 51}}) {
    list_.SelectRow(1);
    list_.SetProgress(c.progress);
    EXPECT_EQ(list_.ProgressBoundaryX(), c.boundary) << c.progress;
    const QImage drawn = RenderViewport(&list_);
    const QRect row = RowRect(1);
    // Sampled in the bottom quarter of the row, below the words.
    const int ys = row.top() + row.height() * 3 / 4;
    const QColor doneBottom = SliceColour(png::kProgressDone, row.height(), ys - row.top());
    const QColor restBottom = SliceColour(png::kProgressRemaining, row.height(), ys - row.top());
    // The pixel left of the boundary is checked only when there is a done part to sample, and the
    // pixel right of it only while some of the bar is left.
    if (c.boundary > 1) {
      EXPECT_EQ(drawn.pixelColor(c.boundary - 1, ys), doneBottom) << c.progress;
    }
    if (c.boundary < 179) {
      EXPECT_EQ(drawn.pixelColor(c.boundary + 1, ys), restBottom) << c.progress;
    }
    // x 175 lies in the last column and shows the done colour only at 100 percent.
    EXPECT_EQ(drawn.pixelColor(175, ys), c.progress == 100 ? doneBottom : restBottom) << c.progress;
    // Other rows keep the list's background.
    EXPECT_EQ(drawn.pixelColor(175, RowRect(0).top() + 1), QColor(Qt::white));
  }
}

// Checks the order of precedence of the colours: a cell colour wins over a column colour, and a
// column colour wins over the background.
TEST_F(ListTest, CellColoursOverrideColumnColoursOverTheBackground) {
  list_.SetBkColor(QColor(250, 250, 250));
  // The first argument is the column and the second the row, as the checks show: cell (1, 2) is
  // sampled at x 100 in row 2.
  list_.SetColColor(1, QColor(200, 220, 240));
  list_.SetItemColor(1, 2, QColor(240, 200, 200));
  list_.SetColTextColor(0, QColor(0, 0, 255));
  list_.SetItemTextColor(0, 2, QColor(255, 0, 0));
  const QImage drawn = RenderViewport(&list_);
  auto at = [&](int x, int row) { return drawn.pixelColor(x, RowRect(row).top() + 1); };
  EXPECT_EQ(at(20, 0), QColor(250, 250, 250));
  EXPECT_EQ(at(100, 0), QColor(200, 220, 240));
  EXPECT_EQ(at(100, 2), QColor(240, 200, 200));
  EXPECT_EQ(at(0, 0), QColor(250, 250, 250));  // the first column reaches 2 pixels further left
  // Words are antialiased: look for pixels leaning to the colour.
  auto inks = [&](int row, bool red) {
    const QImage cell = drawn.copy(RowRect(row).intersected(QRect(0, 0, 50, 1000)));
    for (int y = 0; y < cell.height(); ++y)
      for (int x = 0; x < cell.width(); ++x) {
        const QColor c = cell.pixelColor(x, y);
        if (red ? (c.red() > 200 && c.blue() < 150) : (c.blue() > 200 && c.red() < 150)) return true;
      }
    return false;
  };
  // Row 0 takes the column's blue text colour, while row 2 takes its own red text colour instead.
  EXPECT_TRUE(inks(0, false));
  EXPECT_FALSE(inks(0, true));
  EXPECT_TRUE(inks(2, true));
  EXPECT_FALSE(inks(2, false));
}

TEST_F(ListTest, HeaderAlignsCaptionsAndDarkensTheEndArea) {
  list_.SetAlign(QStringLiteral("021"));
  CHeaderCtrlCl* header = list_.Header();
  // Expected caption left edges: 3 pixels inside column 0, 3 pixels before the start of column 1,
  // and at the start of column 2.
  EXPECT_EQ(header->CaptionRect(0).left(), 0 + 3);
  EXPECT_EQ(header->CaptionRect(1).left(), 50 - 3);
  EXPECT_EQ(header->CaptionRect(2).left(), 110);
  QImage drawn(header->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  header->viewport()->render(&drawn);
  // Past the last column, at x 250, the end area darkens by 8 per pixel row from its top colour,
  // with each channel held at 0: row 1 is 171 − 8 = 163.
  EXPECT_EQ(drawn.pixelColor(250, 0), QColor(171, 199, 235));
  EXPECT_EQ(drawn.pixelColor(250, 1), QColor(163, 191, 227));
  const int last = drawn.height() - 1;
  EXPECT_EQ(drawn.pixelColor(250, last),
            QColor(std::max(0, 171 - 8 * last), std::max(0, 199 - 8 * last), std::max(0, 235 - 8 * last)));
  // Inside a column the top row and the row below it are greys.
  EXPECT_EQ(drawn.pixelColor(20, 0), QColor(177, 177, 177));
  EXPECT_EQ(drawn.pixelColor(20, 1), QColor(229, 229, 229));
  const int base = header->sizeHint().height();
  // SetHeight scales the hinted height, and the result is truncated to an int.
  header->SetHeight(1.5f);
  EXPECT_EQ(header->sizeHint().height(), static_cast<int>(base * 1.5f));
}

TEST(MyMenu, EightFixedRowsWithTheHoveredOneHighlighted) {
  // The item captions are expected in Chinese under either UI language.
  for (const auto language : {ui::UiLanguage::kEnglish, ui::UiLanguage::kChinese}) {
    ui::SetUiLanguage(language);
    CMyMenu menu;
    menu.SetPictures(png::kMenuLeftBand, png::kMenuLeftFiller, png::kMenuBody, png::kMenuBodyFiller);
    menu.AppendStandardItems();
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items[0]->text(), QString::fromUtf8("打开文件"));
    EXPECT_EQ(items[7]->text(), QString::fromUtf8("退出"));
    EXPECT_EQ(CMyMenu::CommandOf(items[4]), 32780);
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // The menu is 171 by 200, with its eight rows 25 pixels high each.
    EXPECT_EQ(menu.size(), QSize(171, 200));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(menu.actionGeometry(items[i]), QRect(0, 25 * i, 171, 25)) << i;
    menu.setActiveAction(items[2]);
    QImage drawn(menu.size(), QImage::Format_ARGB32_Premultiplied);
    menu.render(&drawn);
    const QRgb blue = qRgb(48, 171, 252);
    for (int i = 0; i < 8; ++i) {
      // Each row is sampled from x 40 onward. Only the active row shows the highlight blue, and
      // every other row shows white there.
      const QImage row = drawn.copy(40, 25 * i, 131, 25);
      EXPECT_EQ(kittest::CountColor(row, blue) > 0, i == 2) << i;
      EXPECT_EQ(kittest::CountColor(row, qRgb(255, 255, 255)) > 0, i != 2) << i;
    }
    QAction* chosen = nullptr;
    QObject::connect(&menu, &QMenu::triggered, [&](QAction* a) { chosen = a; });
    // A click at y 187 falls inside the last row, which must trigger that item's command.
    QTest::mouseClick(&menu, Qt::LeftButton, {}, QPoint(60, 25 * 7 + 12));
    EXPECT_EQ(CMyMenu::CommandOf(chosen), 32779);
  }
  // Restores English because the loop leaves the UI language in Chinese.
  ui::SetUiLanguage(ui::UiLanguage::kEnglish);
}

}  // namespace
}  // namespace kuvo
