#pragma once
// CListCtrlCl: a report list with a grey gradient header (CHeaderCtrlCl),
// colours per column and per cell, and the selected row drawn as a
// progress bar split at the progress (done picture left, remaining right).
// Columns are aligned by one character each: '0' left, '1' centre,
// '2' right (anything else centre). Captions are drawn in the header's
// font family at the caption height.
#include <QColor>
#include <QHeaderView>
#include <QImage>
#include <QMap>
#include <QPair>
#include <QTreeWidget>

namespace kuvo {

class CHeaderCtrlCl : public QHeaderView {
  Q_OBJECT
 public:
  explicit CHeaderCtrlCl(QWidget* parent = nullptr);

  void SetAlign(const QString& align) { m_strAlign = align; viewport()->update(); }
  const QString& Align() const { return m_strAlign; }
  // Header height = the default height times `factor`, truncated.
  void SetHeight(float factor);
  void SetFontHW(int height, int width);
  void SetTextColor(const QColor& color) { m_clrText = color; viewport()->update(); }
  void SetEndColor(const QColor& start, int step) { m_clrEnd = start; m_nEndStep = step; viewport()->update(); }
  // The fill behind the captions and each caption's gradient, top to bottom.
  void SetFaceColors(const QColor& background, const QColor& top, const QColor& bottom);

  // The text rectangle of a section's caption (after the alignment's 3-pixel inset).
  QRect CaptionRect(int logicalIndex) const;

  QSize sizeHint() const override;

  static constexpr QColor kBackground{177, 177, 177};
  static constexpr QColor kGradientTop{229, 229, 229};
  static constexpr QColor kGradientBottom{221, 221, 221};

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont CaptionFont() const;

  QString m_strAlign;
  QColor m_clrBackground = kBackground;
  QColor m_clrTop = kGradientTop;
  QColor m_clrBottom = kGradientBottom;
  float m_fHeight = 1.0f;
  int m_nFontHeight = 15, m_nFontWidth = 0;
  QColor m_clrText{0, 0, 0};
  QColor m_clrEnd{171, 199, 235};
  int m_nEndStep = 8;
};

class CListCtrlCl : public QTreeWidget {
  Q_OBJECT
 public:
  explicit CListCtrlCl(QWidget* parent = nullptr);

  CHeaderCtrlCl* Header() const { return m_pHeader; }

  void InsertColumn(int column, const QString& text, int width);
  int InsertItem(int row, const QString& text);
  void SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;
  void DeleteItem(int row);
  void DeleteAllItems();
  int GetItemCount() const { return topLevelItemCount(); }
  int GetSelectedRow() const;
  void SelectRow(int row);

  // '0' left, '1' centre, '2' right per column; the header follows.
  void SetAlign(const QString& align);
  void SetBkColor(const QColor& color);
  void SetTextColor(const QColor& color);
  void SetColColor(int column, const QColor& color);
  void SetItemColor(int column, int row, const QColor& color);
  void SetColTextColor(int column, const QColor& color);
  void SetItemTextColor(int column, int row, const QColor& color);
  void SetGridLines(bool on);
  void SetGridColor(const QColor& color);
  // Rows inserted from now on are this tall (0: as tall as the font asks).
  void SetRowHeight(int height) { m_nRowHeight = height; }
  // Progress 0 .. 100 shown on the selected row.
  void SetProgress(int percent);
  int Progress() const { return m_nProgress; }
  void SetProgressImages(int done, int remaining);

  // x where the selected row's done part ends, in the viewport.
  int ProgressBoundaryX() const;

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QRect CellRect(const QModelIndex& index, int column) const;
  QColor TextColorOf(int column, int row) const;

  CHeaderCtrlCl* m_pHeader;
  QColor m_clrBk{255, 255, 255};
  QColor m_clrText{0, 0, 0};
  QMap<int, QColor> m_colColors, m_colTextColors;
  QMap<QPair<int, int>, QColor> m_cellColors, m_cellTextColors;  // (column, row)
  QImage m_imgDone, m_imgRemaining;
  int m_nProgress = 0;
  bool m_bGridLines = false;
  QColor m_clrGrid{214, 214, 214};
  int m_nRowHeight = 0;
};

}  // namespace kuvo
