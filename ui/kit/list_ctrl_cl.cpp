/*
 * A flat report list on QTreeWidget whose header and rows paint themselves instead of using the
 * style. The list keeps colours per column and per (column, row) cell, and drawRow layers them
 * under each cell's text. The selected row becomes a progress bar: whole columns left of the
 * progress show the done picture, the column holding the boundary is split at ProgressBoundaryX,
 * and later columns show the remaining picture. The per-column alignment string lives only in the
 * header, so header captions and list cells read the same characters.
 */
#include "ui/kit/list_ctrl_cl.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

#include "ui/kit/fonts.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/png_resource.h"
#include "ui/kit/strings.h"

namespace kuvo {

namespace {

// A column past the string's end counts as '1', so missing and unknown characters both centre;
// "02" gives column 0 left, column 1 right and column 2 centre.
Qt::Alignment AlignmentOf(const QString& align, int column) {
  const QChar c = column < align.size() ? align.at(column) : QChar('1');
  if (c == QChar('0')) return Qt::AlignLeft;
  if (c == QChar('2')) return Qt::AlignRight;
  return Qt::AlignHCenter;
}

// A picture stretched from a 2-pixel slice (x 2 .. 3, row 1 to the bottom).
void DrawSlice(QPainter* painter, const QRectF& target, const QImage& image) {
  const QSizeF size = ui::LogicalSize(image);
  // The source slice is x 2..3 and y 1 down to the bottom, so pictures under 4 x 2 logical pixels
  // are skipped rather than sampled outside their bounds.
  if (size.width() < 4 || size.height() < 2) return;
  ui::DrawPicture(*painter, target, image, QRectF(2, 1, 2, size.height() - 1));
}

}  // namespace

// ---- CHeaderCtrlCl ----

CHeaderCtrlCl::CHeaderCtrlCl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setFont(ui::KitFont(ui::KitFace::kSong, 12, 400));
  // With sections neither clickable nor stretched, their widths come only from setColumnWidth.
  setSectionsClickable(false);
  setHighlightSections(false);
  setStretchLastSection(false);
}

void CHeaderCtrlCl::SetFaceColors(const QColor& background, const QColor& top, const QColor& bottom) {
  m_clrBackground = background;
  m_clrTop = top;
  m_clrBottom = bottom;
  viewport()->update();
}

QFont CHeaderCtrlCl::CaptionFont() const {
  QFont caption = font();
  caption.setPixelSize(m_nFontHeight);
  caption.setWeight(QFont::Normal);
  // A nonzero width sets the horizontal stretch to width * 200 / height percent, clamped to
  // 1..4000; height 15 and width 6 give an 80% stretch. max(1, ...) keeps a zero height from
  // dividing by zero.
  if (m_nFontWidth > 0) caption.setStretch(std::clamp(m_nFontWidth * 200 / std::max(1, m_nFontHeight), 1, 4000));
  return caption;
}

void CHeaderCtrlCl::SetHeight(float factor) {
  m_fHeight = factor;
  updateGeometry();
  // The parent re-lays out too, so the view picks up the new header height from sizeHint.
  if (parentWidget()) parentWidget()->updateGeometry();
}

void CHeaderCtrlCl::SetFontHW(int height, int width) {
  m_nFontHeight = height;
  m_nFontWidth = width;
  viewport()->update();
}

QSize CHeaderCtrlCl::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  // The default height is scaled and truncated: 24 with a factor of 1.5 gives 36.
  size.setHeight(static_cast<int>(size.height() * m_fHeight));
  return size;
}

QRect CHeaderCtrlCl::CaptionRect(int logicalIndex) const {
  // The section's horizontal extent in viewport coordinates, before the inset and vertical
  // narrowing.
  QRect r(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), viewport()->height());
  const Qt::Alignment a = AlignmentOf(m_strAlign, logicalIndex);
  if (a == Qt::AlignLeft) r.translate(3, 0);
  if (a == Qt::AlignRight) r.translate(-3, 0);
  const int fontHeight = QFontMetrics(CaptionFont()).height();
  // The rectangle is narrowed to one caption line centred vertically: a 30-pixel viewport and a
  // 17-pixel line give top 6 and height 17.
  r.setTop((r.height() - fontHeight) / 2);
  r.setHeight(fontHeight);
  return r;
}

void CHeaderCtrlCl::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QRect all = viewport()->rect();
  // The whole viewport is first filled with the background, which stays visible as the 1-pixel
  // border above and below each section.
  painter.fillRect(all, m_clrBackground);
  painter.setFont(CaptionFont());
  int right = 0;
  // Sections are walked in visual order and mapped to logical indices, so moved columns paint
  // where they appear; hidden sections are skipped.
  for (int visual = 0; visual < count(); ++visual) {
    const int logical = logicalIndex(visual);
    if (isSectionHidden(logical)) continue;
    const QRect item(sectionViewportPosition(logical), 1, sectionSize(logical), all.height() - 2);
    // The gradient spans 28 pixels from the section's top whatever its height; below that the
    // bottom colour continues.
    QLinearGradient gradient(0, item.top(), 0, item.top() + 28);
    gradient.setColorAt(0, m_clrTop);
    gradient.setColorAt(1, m_clrBottom);
    // The section's right pixel stays grey: it separates the captions.
    painter.fillRect(item.adjusted(0, 0, -1, 0), gradient);
    painter.setPen(m_clrText);
    const QString caption = model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString();
    painter.drawText(CaptionRect(logical), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    // right ends as the furthest right edge of any visible section, where the end area starts.
    right = std::max(right, item.right() + 1);
  }
  // The end area right of the last column darkens line by line.
  if (right < all.width()) {
    for (int y = 0; y < all.height(); ++y) {
      // Each channel drops by step * y and stops at 0: with step 8 and the default start (171,
      // 199, 235), row 10 is (91, 119, 155).
      const int d = m_nEndStep * y;
      const QColor c(std::max(0, m_clrEnd.red() - d), std::max(0, m_clrEnd.green() - d),
                     std::max(0, m_clrEnd.blue() - d));
      painter.fillRect(QRect(right, y, all.width() - right, 1), c);
    }
  }
}

// ---- CListCtrlCl ----

CListCtrlCl::CListCtrlCl(QWidget* parent) : QTreeWidget(parent), m_pHeader(new CHeaderCtrlCl(this)) {
  // The header is installed on the view but also kept in m_pHeader for alignment and styling. Rows
  // cannot expand and have no root decoration, so the tree behaves as a flat list, and whole-row
  // single selection matches drawRow painting the selected row as one bar.
  setHeader(m_pHeader);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  setColumnCount(0);
  setFont(ui::KitFont(ui::KitFace::kSong, 14, 400));
  // SetProgressImages can later replace these pictures.
  m_imgDone = ui::LoadPngImage(png::kProgressDone);
  m_imgRemaining = ui::LoadPngImage(png::kProgressRemaining);
  setAccessibleName(ui::LoadUiString(ui::kStrProgressList));
}

void CListCtrlCl::InsertColumn(int column, const QString& text, int width) {
  QStringList labels;
  for (int c = 0; c < columnCount(); ++c) labels << headerItem()->text(c);
  // The index is clamped to 0..count, so out-of-range values prepend or append. Inserting X at 1
  // into A, B gives A, X, B.
  column = std::clamp(column, 0, static_cast<int>(labels.size()));
  labels.insert(column, text);
  setColumnCount(static_cast<int>(labels.size()));
  setHeaderLabels(labels);
  for (int r = 0; r < topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = topLevelItem(r);
    // Texts shift one column right, starting from the end so none is overwritten, and the new cell
    // is left empty: a row "a", "b" becomes "a", "", "b". Colours stored per column or per cell
    // keep their indices.
    for (int c = columnCount() - 1; c > column; --c) item->setText(c, item->text(c - 1));
    item->setText(column, QString());
  }
  setColumnWidth(column, width);
}

int CListCtrlCl::InsertItem(int row, const QString& text) {
  // The returned index is the clamped position actually used.
  row = std::clamp(row, 0, topLevelItemCount());
  auto* item = new QTreeWidgetItem;
  item->setText(0, text);
  // A nonzero m_nRowHeight sets the row's height through column 0's size hint; rows inserted
  // earlier keep theirs.
  if (m_nRowHeight > 0) item->setSizeHint(0, QSize(0, m_nRowHeight));
  insertTopLevelItem(row, item);
  return row;
}

void CListCtrlCl::SetItemText(int row, int column, const QString& text) {
  // An out-of-range row gives a null item, so nothing is set.
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, text);
}

QString CListCtrlCl::GetItemText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column) : QString();
}

// takeTopLevelItem gives null for an out-of-range row, and deleting null does nothing.
void CListCtrlCl::DeleteItem(int row) { delete takeTopLevelItem(row); }

// Removes every row; the columns, header labels and colour maps remain.
void CListCtrlCl::DeleteAllItems() { clear(); }

int CListCtrlCl::GetSelectedRow() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  // Returns -1 when nothing is selected.
  return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void CListCtrlCl::SelectRow(int row) {
  // The selection is cleared first, so an out-of-range row leaves nothing selected.
  clearSelection();
  if (QTreeWidgetItem* item = topLevelItem(row)) item->setSelected(true);
}

void CListCtrlCl::SetAlign(const QString& align) {
  // The alignment is stored only in the header; drawRow reads it back through Align().
  m_pHeader->SetAlign(align);
  viewport()->update();
}

void CListCtrlCl::SetBkColor(const QColor& color) {
  m_clrBk = color;
  viewport()->update();
}

void CListCtrlCl::SetTextColor(const QColor& color) {
  m_clrText = color;
  viewport()->update();
}

void CListCtrlCl::SetColColor(int column, const QColor& color) {
  m_colColors[column] = color;
  viewport()->update();
}

void CListCtrlCl::SetItemColor(int column, int row, const QColor& color) {
  m_cellColors[{column, row}] = color;
  viewport()->update();
}

void CListCtrlCl::SetColTextColor(int column, const QColor& color) {
  m_colTextColors[column] = color;
  viewport()->update();
}

void CListCtrlCl::SetItemTextColor(int column, int row, const QColor& color) {
  m_cellTextColors[{column, row}] = color;
  viewport()->update();
}

void CListCtrlCl::SetGridLines(bool on) {
  m_bGridLines = on;
  viewport()->update();
}

void CListCtrlCl::SetGridColor(const QColor& color) {
  m_clrGrid = color;
  viewport()->update();
}

void CListCtrlCl::SetProgress(int percent) {
  // Clamping keeps ProgressBoundaryX within the columns' extent.
  m_nProgress = std::clamp(percent, 0, 100);
  viewport()->update();
}

void CListCtrlCl::SetProgressImages(int done, int remaining) {
  m_imgDone = ui::LoadPngImage(done);
  m_imgRemaining = ui::LoadPngImage(remaining);
  viewport()->update();
}

QRect CListCtrlCl::CellRect(const QModelIndex& index, int column) const {
  // If the sibling's rectangle is null, the cell is rebuilt from the column's position and width
  // and the row's top and height.
  QRect r = visualRect(index.sibling(index.row(), column));
  if (r.isNull()) r = QRect(columnViewportPosition(column), visualRect(index).top(), columnWidth(column),
                            visualRect(index).height());
  if (column == 0) r.setLeft(r.left() - 2);
  return r;
}

QColor CListCtrlCl::TextColorOf(int column, int row) const {
  // Lookup order: the cell's colour, then the column's, then the list default.
  if (auto it = m_cellTextColors.find({column, row}); it != m_cellTextColors.end()) return *it;
  if (auto it = m_colTextColors.find(column); it != m_colTextColors.end()) return *it;
  return m_clrText;
}

// Progress is shared out per column, not per pixel: each column is an equal share whatever its
// width. With 3 columns and 50%, scaled is 150, so the boundary lies halfway into column 1; at
// 100% it is the last column's right edge.
int CListCtrlCl::ProgressBoundaryX() const {
  const int n = columnCount();
  if (n == 0) return 0;
  const int scaled = m_nProgress * n;  // in hundredths of a column
  const int full = scaled / 100;
  if (full >= n) return columnViewportPosition(n - 1) + columnWidth(n - 1);
  return columnViewportPosition(full) + columnWidth(full) * (scaled % 100) / 100;
}

void CListCtrlCl::drawRow(QPainter* painter, const QStyleOptionViewItem&, const QModelIndex& index) const {
  const int row = index.row();
  const int n = columnCount();
  // Selection is tested on the row's column-0 index, since whole rows are selected.
  const bool selected = selectionModel() && selectionModel()->isSelected(index.sibling(row, 0));
  // The same whole-column count that ProgressBoundaryX derives, used to choose each cell's
  // picture.
  const int full = m_nProgress * n / 100;
  const int boundary = ProgressBoundaryX();
  for (int c = 0; c < n; ++c) {
    const QRect cell = CellRect(index, c);
    if (selected) {
      if (c < full) {
        DrawSlice(painter, cell, m_imgDone);
      } else if (c == full) {
        // For a cell spanning 100..199 and a boundary at 150, done covers 100..149 and rest
        // 150..199. A boundary at the cell's left edge gives done zero width and rest the whole
        // cell.
        const QRect done(cell.left(), cell.top(), std::max(0, boundary - cell.left()), cell.height());
        const QRect rest(done.right() + 1, cell.top(), cell.right() - done.right(), cell.height());
        DrawSlice(painter, done, m_imgDone);
        DrawSlice(painter, rest, m_imgRemaining);
      } else {
        DrawSlice(painter, cell, m_imgRemaining);
      }
    } else {
      // Background, then the column colour, then the cell colour, each painted over the last, so
      // the most specific setting is drawn on top.
      painter->fillRect(cell, m_clrBk);
      if (auto it = m_colColors.find(c); it != m_colColors.end()) painter->fillRect(cell, *it);
      if (auto it = m_cellColors.find({c, row}); it != m_cellColors.end()) painter->fillRect(cell, *it);
    }
    if (m_bGridLines) {
      // Only the bottom and right edges are drawn, so neighbouring cells share one line.
      painter->setPen(m_clrGrid);
      painter->drawLine(cell.bottomLeft(), cell.bottomRight());
      painter->drawLine(cell.topRight(), cell.bottomRight());
    }
    painter->setFont(font());
    painter->setPen(TextColorOf(c, row));
    const QRect text = cell.adjusted(4, 0, -4, 0);
    // Cell text uses the same alignment characters as the header captions, inside a 4-pixel inset
    // on each side.
    painter->drawText(text, AlignmentOf(m_pHeader->Align(), c) | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.sibling(row, c).data().toString());
  }
}

}  // namespace kuvo
