// CButtonEx: the picture each state shows (by the drawn pixels), words in
// grey when disabled, missing pictures, tooltip and accessible name, double
// click as a press.
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "kit_test_support.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/png_ids.h"

namespace kuvo {
namespace {

// A picture id with no picture behind it; the button treats it as having no picture for that
// state.
constexpr int kMissing = 99990;

// Sends the enter event straight to the widget, so hover is set without a shown window or a real
// pointer.
void Hover(QWidget* w) {
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
  QCoreApplication::sendEvent(w, &enter);
}

TEST(ButtonEx, EachStateDrawsThePictureItsRulesChoose) {
  struct Case {
    const char* what;
    bool enabled, hover, down, pressedImage, hoverImage;
    int expected;  // picture id drawn, 0 for nothing
  };
  const png::ButtonImages set = png::kPlay;
  // The table fixes these rules. Disabled wins over hover. A pressed button without a pressed
  // picture falls back to the hover picture when hovered, else to the normal one. A missing hover
  // picture falls back to normal.
  const Case cases[] = {
      {"normal", true, false, false, true, true, set.normal},
      {"hover", true, true, false, true, true, set.hover},
      {"pressed", true, true, true, true, true, set.pressed},
      {"pressed without hover", true, false, true, true, true, set.pressed},
      {"pressed, no pressed picture, hovered", true, true, true, false, true, set.hover},
      {"pressed, no pressed picture", true, false, true, false, true, set.normal},
      {"hovered, no hover picture", true, true, false, true, false, set.normal},
      {"disabled", false, false, false, true, true, set.disabled},
      {"disabled while hovered", false, true, false, true, true, set.disabled},
  };
  for (const Case& c : cases) {
    CButtonEx button;
    // Each case removes a picture by passing kMissing for that state.
    button.SetImages(set.normal, c.hoverImage ? set.hover : kMissing, c.pressedImage ? set.pressed : kMissing,
                     set.disabled);
    button.resize(40, 40);  // larger than the 36 x 36 picture: drawn centred at (2, 2)
    if (c.hover) Hover(&button);
    button.setDown(c.down);
    button.setEnabled(c.enabled);
    const QImage drawn = kittest::RenderWidget(&button);
    const QImage expected = kittest::Expected(QSize(40, 40), ui::LoadPngImage(c.expected), QPoint(2, 2));
    EXPECT_TRUE(kittest::SamePixels(drawn, expected)) << c.what;
  }
}

TEST(ButtonEx, PictureLargerThanTheButtonIsCutNotScaled) {
  CButtonEx button;
  button.SetImages(png::kPlay);
  button.resize(20, 30);
  // Expected: the top-left 20 × 30 of the picture drawn one to one into the button. sizeHint still
  // reports the picture's full 36 × 36.
  QImage expected(20, 30, QImage::Format_ARGB32_Premultiplied);
  expected.fill(Qt::transparent);
  QPainter painter(&expected);
  ui::DrawPicture(painter, QRectF(0, 0, 20, 30), ui::LoadPngImage(png::kPlay.normal), QRectF(0, 0, 20, 30));
  painter.end();
  EXPECT_TRUE(kittest::SamePixels(kittest::RenderWidget(&button), expected));
  EXPECT_EQ(button.sizeHint(), QSize(36, 36));
}

TEST(ButtonEx, MissingPicturesLeaveTheButtonDrawingWithoutThem) {
  CButtonEx button;
  button.SetImages(kMissing, kMissing + 1, kMissing + 2, kMissing + 3);
  button.resize(30, 30);
  EXPECT_TRUE(button.ChosenImage().isNull());
  // All 900 pixels are transparent, so nothing at all is drawn without pictures or words.
  EXPECT_EQ(kittest::CountColor(kittest::RenderWidget(&button), qRgba(0, 0, 0, 0)), 30 * 30);
  button.SetText(QStringLiteral("Go"));
  button.ShowText(true);
  // Words are still drawn when every picture is missing.
  EXPECT_LT(kittest::CountColor(kittest::RenderWidget(&button), qRgba(0, 0, 0, 0)), 30 * 30);
}

TEST(ButtonEx, EnabledWordsStandOutAndDisabledOnesRecede) {
  // The kit's own colours, and a colour set by the window (the language
  // dialog's white): either way a disabled button reads as disabled.
  for (const QColor set : {QColor(), QColor(255, 255, 255)}) {
    CButtonEx button;
    button.SetImages(png::kConverterStart);
    button.resize(88, 28);
    button.SetText(QStringLiteral("Start"));
    button.ShowText(true);
    if (set.isValid()) button.SetTextColor(set);
    // live is the colour set on the button, or the kit's text colour when none is set.
    const QRgb live = (set.isValid() ? set : ui::kLookText).rgb(), dead = ui::kLookDisabledText.rgb();
    const QImage enabled = kittest::RenderWidget(&button);
    EXPECT_GT(kittest::CountColor(enabled, live), 5);
    // Neither colour may appear in the other state: enabled shows no disabled-colour pixels, and
    // disabled shows no live ones.
    EXPECT_EQ(kittest::CountColor(enabled, dead), 0);
    button.setEnabled(false);
    const QImage disabled = kittest::RenderWidget(&button);
    EXPECT_GT(kittest::CountColor(disabled, dead), 5);
    EXPECT_EQ(kittest::CountColor(disabled, live), 0);
    // Words against their own face: more contrast when enabled.
    const int face = qGray(enabled.pixel(4, 14)), disabledFace = qGray(disabled.pixel(4, 14));
    // The words' grey-level lead over the face must be more than 60 greater when enabled than when
    // disabled.
    EXPECT_GT(qGray(live) - face, qGray(dead) - disabledFace + 60);
    button.ShowText(false);
    // Hiding the words removes every disabled-colour pixel, so that colour came only from the
    // words.
    EXPECT_EQ(kittest::CountColor(kittest::RenderWidget(&button), dead), 0);
  }
}

TEST(ButtonEx, TooltipNamesAPictureOnlyButtonAndPopsDownAfterTwoSeconds) {
  CButtonEx button;
  button.SetImages(png::kClose);
  button.SetTooltipText(QStringLiteral("Close"));
  // With no words, the tooltip is the accessible name. Once words are set, they become the name
  // and the tooltip moves to the description.
  EXPECT_EQ(button.accessibleName(), QStringLiteral("Close"));
  EXPECT_EQ(button.toolTipDuration(), 2000);
  button.SetText(QStringLiteral("Shut"));
  EXPECT_EQ(button.accessibleName(), QStringLiteral("Shut"));
  EXPECT_EQ(button.accessibleDescription(), QStringLiteral("Close"));
}

TEST(ButtonEx, HoverFollowsThePointerAndADoubleClickIsASecondPress) {
  QWidget parent;
  parent.resize(100, 100);
  auto* button = new CButtonEx(&parent);
  button->SetImages(png::kStop);
  button->setGeometry(10, 10, 30, 30);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  QSignalSpy pressed(button, &QAbstractButton::pressed);
  QSignalSpy clicked(button, &QAbstractButton::clicked);
  QTest::mouseMove(button, QPoint(5, 5));
  QTest::mouseMove(button, QPoint(6, 6));
  EXPECT_TRUE(button->IsHovered());
  // The system's sequence for a double click: down, up, double click, up.
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(6, 6), button->mapToGlobal(QPointF(6, 6)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QCoreApplication::sendEvent(button, &e);
  }
  // The double-click event counts as the second press, so pressed and clicked each fire twice for
  // one double click.
  EXPECT_EQ(pressed.count(), 2);
  EXPECT_EQ(clicked.count(), 2);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(button, &leave);
  // A leave event clears hover.
  EXPECT_FALSE(button->IsHovered());
}

}  // namespace
}  // namespace kuvo
