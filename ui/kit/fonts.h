#pragma once
// The faces the controls ask for, mapped in one place to fonts this system
// has: the Song face ("新宋体") to Noto Serif CJK SC, else Noto Sans CJK SC,
// so Chinese never shows as boxes; the bitmap face ("Fixedsys Excelsior")
// to a clean monospace with a CJK monospace behind it. Window texts
// (labels, edits, lists of the windows) use one sans face with Noto Sans
// CJK SC behind it. fontconfig falls back further when a family is
// missing. Heights are pixel sizes.
#include <QFont>
#include <QStringList>

namespace kuvo::ui {

enum class KitFace { kSong, kFixedsys, kText };

QStringList KitFamilies(KitFace face);
// weight as in the font tables (400 normal, 500 medium, 700 bold).
QFont KitFont(KitFace face, int pixelHeight, int weight = 400);

}  // namespace kuvo::ui
