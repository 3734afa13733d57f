#pragma once
// CMyMenu: the picture menu. Every item is a 25-pixel row over a picture
// background (a left band with its filler, a body with its filler, the
// last two set by the owner's theme); the labels are drawn by the menu in
// white, the row under the pointer in (48, 171, 252). The labels are the
// Chinese texts of the player's menu whatever the interface language.
// Choosing an item emits QMenu::triggered; CommandOf() gives its command.
#include <QImage>
#include <QMenu>

namespace kuvo {

class CMyMenu : public QMenu {
  Q_OBJECT
 public:
  // Commands of the eight items, in their order.
  static constexpr int kCommands[8] = {32772, 32789, 32786, 32781, 32780, 32782, 32792, 32779};
  static constexpr int kItemWidth = 159;
  static constexpr int kItemHeight = 25;
  static constexpr int kMenuWidth = 171;  // the pictures' width: items plus the left band's margin
  static constexpr QColor kLabelColor{255, 255, 255};
  static constexpr QColor kSelectedLabelColor{48, 171, 252};
  static constexpr QColor kSeparatorColor{20, 47, 66};

  explicit CMyMenu(QWidget* parent = nullptr);
  // A menu in the player's own pictures, as every menu of its windows is.
  static CMyMenu* NewWithPlayerPictures(QWidget* parent);

  // The four pictures of the owner's theme (left band, left filler, body,
  // body filler); a missing one is left out of the drawing.
  void SetPictures(int leftBand, int leftFiller, int body, int bodyFiller);
  // Appends the item of one of the eight commands (its fixed label).
  QAction* AppendItem(int command);
  // Appends all eight in order.
  void AppendStandardItems();

  static QString LabelOf(int command);
  static int CommandOf(const QAction* action);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_imgBackground, m_imgLeftBand, m_imgLeftFiller, m_imgBody, m_imgBodyFiller;
};

}  // namespace kuvo
