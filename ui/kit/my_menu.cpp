/*
 * A fixed-size picture menu: a proxy style makes every item 171 x 25 with no frame or margins, so
 * paintEvent can draw the background pictures and then each action's label itself at y = 25 * i.
 * AppendItem stores the command in the action's data, which CommandOf reads back after
 * QMenu::triggered. Labels come from a fixed table keyed by command. The background is loaded at
 * construction, while the four theme pictures stay empty until SetPictures or
 * NewWithPlayerPictures loads them.
 */
#include "ui/kit/my_menu.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include "ui/kit/kit_look.h"
#include "ui/kit/png_ids.h"
#include "ui/kit/png_resource.h"
#include "ui/kit/strings.h"

namespace kuvo {

namespace {

// Gives every item the fixed row size and the menu no frame or margins,
// so Qt's hit-testing matches the rows the menu paints.
class MenuStyle : public QProxyStyle {
 public:
  // Zero panel width and margins put row i at exactly y = 25 * i, the rows paintEvent draws.
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    switch (metric) {
      case PM_MenuPanelWidth:
      case PM_MenuHMargin:
      case PM_MenuVMargin:
      case PM_MenuDesktopFrameWidth:
        return 0;
      default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    // Every item reports the same size whatever its text, so the menu is always kMenuWidth wide.
    if (type == CT_MenuItem) return QSize(CMyMenu::kMenuWidth, CMyMenu::kItemHeight);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }
};

struct Label {
  int command;
  const char* text;
};
// Same order as kCommands; LabelOf searches it linearly.
constexpr Label kLabels[] = {
    {32772, "打开文件"}, {32789, "打开网络流"}, {32786, "字幕"}, {32781, "播放记录"},
    {32780, "帮助"},     {32782, "设置"},       {32792, "属性"}, {32779, "退出"},
};

}  // namespace

CMyMenu::CMyMenu(QWidget* parent) : QMenu(parent) {
  auto* style = new MenuStyle;
  // Parenting the style to the menu deletes it with the menu, since setStyle does not take
  // ownership.
  style->setParent(this);
  setStyle(style);
  // The text face of the windows: the Song face's serif Latin letters
  // looked out of place beside them.
  setFont(ui::KitTextFont());
  m_imgBackground = ui::LoadPngImage(png::kMenuBackground);
  setAccessibleName(ui::LoadUiString(ui::kStrMenu));
}

CMyMenu* CMyMenu::NewWithPlayerPictures(QWidget* parent) {
  auto* menu = new CMyMenu(parent);
  menu->SetPictures(png::kMenuLeftBand, png::kMenuLeftFiller, png::kMenuBody, png::kMenuBodyFiller);
  return menu;
}

void CMyMenu::SetPictures(int leftBand, int leftFiller, int body, int bodyFiller) {
  m_imgLeftBand = ui::LoadPngImage(leftBand);
  m_imgLeftFiller = ui::LoadPngImage(leftFiller);
  m_imgBody = ui::LoadPngImage(body);
  m_imgBodyFiller = ui::LoadPngImage(bodyFiller);
  update();
}

QString CMyMenu::LabelOf(int command) {
  for (const Label& l : kLabels)
    if (l.command == command) return QString::fromUtf8(l.text);
  return QString();
}

// A null action, or one whose data holds no integer, gives 0.
int CMyMenu::CommandOf(const QAction* action) { return action ? action->data().toInt() : 0; }

QAction* CMyMenu::AppendItem(int command) {
  QAction* action = addAction(LabelOf(command));
  // This data is what CommandOf returns when the item is chosen.
  action->setData(command);
  return action;
}

void CMyMenu::AppendStandardItems() {
  for (int command : kCommands) AppendItem(command);
}

void CMyMenu::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  ui::DrawPicture(painter, QRectF(rect()), m_imgBackground);
  // The coordinates below are fixed for a 200-pixel menu, which eight 25-pixel items make. The
  // left band covers y 0..175 and its filler 175..200; the body covers 0..173 and its filler
  // 173..200.
  ui::DrawPicture(painter, QRectF(QPointF(0, 0), ui::LogicalSize(m_imgLeftBand)), m_imgLeftBand);
  // One pixel row (row 1) of each filler, stretched.
  const qreal leftW = ui::LogicalSize(m_imgLeftFiller).width(), bodyW = ui::LogicalSize(m_imgBodyFiller).width();
  ui::DrawPicture(painter, QRectF(0, 175, 28, 25), m_imgLeftFiller, QRectF(0, 1, leftW, 1));
  ui::DrawPicture(painter, QRectF(28, 0, 143, 173), m_imgBody);
  ui::DrawPicture(painter, QRectF(28, 173, 143, 27), m_imgBodyFiller, QRectF(0, 1, bodyW, 1));

  painter.setFont(font());
  const QList<QAction*> items = actions();
  for (int i = 0; i < items.size(); ++i) {
    const QAction* action = items[i];
    // Labels start at x 40, past the 28-pixel band and the tick column at x 26..40.
    const QRect row(40, kItemHeight * i, kMenuWidth - 40, kItemHeight);
    // A separator takes a row index like any item; its line runs across the row's middle from x
    // 28.
    if (action->isSeparator()) {
      painter.setPen(QPen(kSeparatorColor, 1));
      painter.drawLine(28, row.center().y(), kMenuWidth, row.center().y());
      continue;
    }
    if (!action->isEnabled()) {
      painter.setPen(ui::kLookDisabledText);
    } else {
      // The disabled colour wins over hover; otherwise the active action gets the selected colour.
      painter.setPen(action == activeAction() ? kSelectedLabelColor : kLabelColor);
    }
    // A checked item (a state that holds) carries a tick before its label.
    if (action->isCheckable() && action->isChecked()) {
      painter.drawText(QRect(26, row.y(), 14, kItemHeight), Qt::AlignCenter, QStringLiteral("\u2713"));
    }
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, action->text());
  }
}

}  // namespace kuvo
