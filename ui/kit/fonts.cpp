/*
 * Turns a kit face into a QFont with a family fallback list, a style hint, a pixel size and a
 * weight.
 */
#include "ui/kit/fonts.h"

namespace kuvo::ui {

QStringList KitFamilies(KitFace face) {
  if (face == KitFace::kSong)
    return {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK"),
            QStringLiteral("sans-serif")};
  if (face == KitFace::kText)
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")};
  // kFixedsys, and any face not tested above, gets the monospace families.
  return {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("monospace")};
}

QFont KitFont(KitFace face, int pixelHeight, int weight) {
  QFont font;
  font.setFamilies(KitFamilies(face));
  font.setStyleHint(face == KitFace::kFixedsys ? QFont::Monospace : QFont::SansSerif, QFont::PreferAntialias);
  // A height or weight of zero or less falls back to 12 px or 400.
  font.setPixelSize(pixelHeight > 0 ? pixelHeight : 12);
  font.setWeight(static_cast<QFont::Weight>(weight > 0 ? weight : 400));
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  return font;
}

}  // namespace kuvo::ui
