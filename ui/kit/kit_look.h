#pragma once
// The product's one look: the dark faces of the main window's bars, the
// accent blue of the skin, and the text face, for every window built on
// the kit. Windows take it with ApplyKitLook; what they paint themselves
// uses the colours below, so that no window has colours of its own.
#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace kuvo {
class CListCtrlCl;
}

namespace kuvo::ui {

// Caption strips and window bodies.
inline constexpr QColor kLookBar{0x1B, 0x1E, 0x22};
// Panels, edits and lists: a step darker than the body.
inline constexpr QColor kLookField{0x14, 0x17, 0x1A};
// Lines between parts, and a field's outline.
inline constexpr QColor kLookEdge{0x2C, 0x31, 0x37};
// A window's outer border.
inline constexpr QColor kLookBorder{0x3A, 0x40, 0x48};
inline constexpr QColor kLookTitle{0xFF, 0xFF, 0xFF};
inline constexpr QColor kLookText{0xD0, 0xD4, 0xDA};
inline constexpr QColor kLookDimText{0x80, 0x86, 0x8E};
// Words and pictograms of a disabled control, as the skin's disabled faces
// draw their glyphs: darker than any live text.
inline constexpr QColor kLookDisabledText{0x5D, 0x64, 0x6B};
// Slider tracks, and what is played, chosen or selected.
inline constexpr QColor kLookTrack{49, 55, 61};
inline constexpr QColor kLookAccent{13, 85, 231};

// Pixel heights of the window texts.
inline constexpr int kLookTextHeight = 13;
inline constexpr int kLookTitleHeight = 15;

QPalette KitPalette();
// Labels, edits, lists and message texts.
QFont KitTextFont(int pixelHeight = kLookTextHeight);
// Caption-strip titles, in the face of the main window's caption bar.
QFont KitTitleFont();

// Gives a window and everything inside it the kit's palette, style and
// text font. Windows do not inherit these from their parent window, so
// every window (dialogs and message boxes too) takes them itself.
void ApplyKitLook(QWidget* window);
// The program's style, palette and font for the whole application, before
// its first window.
void ApplyKitApplicationLook();
// The list's header, cells, text and grid in the windows' dark look (the
// list's own defaults are the light ones its colour rules start from).
void ApplyKitListLook(CListCtrlCl* list);

}  // namespace kuvo::ui
