#pragma once
// Skin pictures by number: the PNGs compiled into the program as
// ":/png/<id>.png", with a twice-as-large ":/png/<id>@2x.png" that is
// taken on a high-DPI screen (the image then carries device pixel ratio 2,
// so its logical size stays that of the 1x picture).
#include <QIcon>
#include <QImage>
#include <QRectF>

class QPainter;

namespace kuvo::ui {

// Makes the compiled-in resources available (idempotent).
void EnsureKitResources();

// Returns 0 and leaves *out unchanged when there is no picture `id`;
// returns 1 otherwise, with *out the decoded picture (a null image when the
// bytes do not decode).
int LoadPngResource(int id, QImage* out);
// The picture, or a null image when it is missing.
QImage LoadPngImage(int id);

// The scale of the pictures loaded from now on: 2 when a screen of the
// application has a device pixel ratio above 1, else 1. Tests may force it.
int PictureScale();
void SetPictureScaleForTesting(int scale);  // 0 restores the automatic choice

// The program icon at every size the desktop asks for (16 to 256).
QIcon ProgramIcon();

// Size of a picture in logical (1x) pixels.
QSizeF LogicalSize(const QImage& image);
// Draws the part `source` (in logical pixels of the picture) of `image`
// stretched over `target`; does nothing for a null image.
void DrawPicture(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source);
void DrawPicture(QPainter& painter, const QRectF& target, const QImage& image);

}  // namespace kuvo::ui
