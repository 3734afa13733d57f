// The compiled-in table in both languages, and Chinese drawn with glyphs.
#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/kit/fonts.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"

namespace kuvo::ui {
namespace {

TEST(UiStrings, EveryTextExistsInBothLanguages) {
  const std::vector<int> ids = UiStringIds();
  ASSERT_GE(ids.size(), 54u);
  for (int id : ids) {
    EXPECT_FALSE(LoadUiString(id, UiLanguage::kEnglish).isEmpty()) << id;
    EXPECT_FALSE(LoadUiString(id, UiLanguage::kChinese).isEmpty()) << id;
  }
  // Names (the product, the services) may stand for both languages.
  EXPECT_TRUE(HasChineseText(kStrConfirm));
  EXPECT_FALSE(HasChineseText(kStrAbout));
  EXPECT_EQ(LoadUiString(kStrConfirm, UiLanguage::kChinese), QString::fromUtf8("确认"));
  EXPECT_EQ(LoadUiString(kStrConfirm, UiLanguage::kEnglish), QStringLiteral("Confirm"));
  EXPECT_EQ(LoadUiString(kStrAbout, UiLanguage::kChinese), QStringLiteral("&About DevuvOvezaz..."));
  EXPECT_TRUE(LoadUiString(99999).isEmpty());
  // Recording works: the old "not available yet" text is gone.
  EXPECT_TRUE(LoadUiString(616, UiLanguage::kEnglish).isEmpty());
  EXPECT_TRUE(LoadUiString(616, UiLanguage::kChinese).isEmpty());
  SetUiLanguage(UiLanguage::kChinese);
  EXPECT_EQ(LoadUiString(kStrSelectLanguage), QString::fromUtf8("请选择语言:"));
  SetUiLanguage(UiLanguage::kEnglish);
  EXPECT_EQ(LoadUiString(kStrSelectLanguage), QStringLiteral("Please select language:"));
}

TEST(UiStrings, MessageBoxButtonsSpeakTheInterfaceLanguage) {
  struct Case {
    UiLanguage language;
    const char* ok;
    const char* cancel;
  };
  for (const Case& c : {Case{UiLanguage::kEnglish, "OK", "Cancel"}, Case{UiLanguage::kChinese, "确定", "取消"}}) {
    SetUiLanguage(c.language);
    QStringList seen;
    // The box is modal: look at it and press Cancel from the event loop.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      for (QAbstractButton* b : box->buttons()) seen << b->text();
      for (QAbstractButton* b : box->buttons())
        if (b->text() == QString::fromUtf8(c.cancel)) b->click();
    });
    EXPECT_EQ(UiMessageBox(nullptr, LoadUiString(kStrAskCancelStitching), QString(), BoxButtons::kOkCancel), kBoxCancel);
    seen.sort();
    QStringList expected{QString::fromUtf8(c.ok), QString::fromUtf8(c.cancel)};
    expected.sort();
    EXPECT_EQ(seen, expected);
  }
  SetUiLanguage(UiLanguage::kEnglish);
}

QImage DrawText(const QFont& font, const QString& text) {
  QImage image(220, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
  return image;
}

TEST(UiStrings, ChineseTextIsDrawnWithNotoGlyphsNotBoxes) {
  const QString text = LoadUiString(kStrSelectLanguage, UiLanguage::kChinese);
  const QImage kit = DrawText(KitFont(KitFace::kSong, 15), text);
  // The same words in Noto Sans CJK SC directly: the face the mapping
  // falls back to while no Noto Serif CJK is installed.
  const QString face = QFontDatabase::hasFamily(QStringLiteral("Noto Serif CJK SC")) ? QStringLiteral("Noto Serif CJK SC")
                                                                                        : QStringLiteral("Noto Sans CJK SC");
  ASSERT_TRUE(QFontDatabase::hasFamily(face)) << "fonts-noto-cjk is not installed";
  QFont noto(face);
  noto.setPixelSize(15);
  noto.setStyleStrategy(QFont::NoFontMerging);
  EXPECT_EQ(kit, DrawText(noto, text));
  // A face without Chinese and without fallback draws its missing-glyph
  // boxes: the kit's picture must differ from that.
  QFont boxes(QStringLiteral("DejaVu Sans Mono"));
  boxes.setPixelSize(15);
  boxes.setStyleStrategy(QFont::NoFontMerging);
  EXPECT_NE(kit, DrawText(boxes, text));
  // The bitmap face's stand-in draws Chinese through its CJK fallback too.
  EXPECT_NE(DrawText(KitFont(KitFace::kFixedsys, 15), text), DrawText(boxes, text));
}

}  // namespace
}  // namespace kuvo::ui
