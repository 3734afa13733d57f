#pragma once
// CButtonEx: a push button drawn from four skin pictures (normal, hover,
// pressed, disabled), centred, with optional words on top. The hover face
// and the tooltip come as soon as the pointer is over the button; the
// tooltip pops down after 2 s. A double click counts as a press.
// Screen readers get the button's words, or its tooltip for a picture-only
// button.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>

#include "ui/kit/kit_look.h"
#include "ui/kit/png_ids.h"

namespace kuvo {

class CButtonEx : public QAbstractButton {
  Q_OBJECT
 public:
  explicit CButtonEx(QWidget* parent = nullptr);

  // Loads the four pictures (a missing one stays empty and is skipped by
  // the choice below). The button keeps the normal picture's size as its
  // size hint.
  void SetImages(int normal, int hover, int pressed, int disabled);
  void SetImages(const png::ButtonImages& images);
  int NormalImageId() const { return m_nNormalId; }

  void SetTooltipText(const QString& text);
  QString TooltipText() const { return toolTip(); }
  // Words drawn on the button (when shown) and its accessible name.
  void SetText(const QString& text);
  void ShowText(bool show);
  // The words' colour while enabled (the kit's text colour unless set);
  // disabled words are always the kit's disabled colour.
  void SetTextColor(const QColor& color);
  void SetButtonFont(const QFont& font);
  bool IsHovered() const { return m_bHover; }
  // A button that shows a state (the chosen view mode, a flipped view, a
  // recording) is checkable, and checked while the state holds, so screen
  // readers can tell. Its owner sets the state; a click does not flip it.
  void SetCheckedState(bool checked);

  QSize sizeHint() const override;

  // The picture the next paint uses: pressed while held down (when there is
  // one), hover while the pointer is over it (when there is one), normal
  // while enabled, else disabled.
  const QImage& ChosenImage() const;


 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void nextCheckState() override {}

 private:
  void StartHover();
  void UpdateAccessibleName();

  QImage m_imgNormal, m_imgHover, m_imgPressed, m_imgDisabled;
  int m_nNormalId = 0;
  QString m_strText;
  QFont m_font;
  QColor m_clrText = ui::kLookText;
  bool m_bShowText = false;
  bool m_bHover = false;
};

}  // namespace kuvo
