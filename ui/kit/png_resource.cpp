/*
 * Loads numbered PNG pictures from the compiled-in resources, taking the @2x file when the picture
 * scale is above 1, and draws them in logical pixels. Every loader first calls EnsureKitResources,
 * so resource registration has run before any ":/" path is opened. The loaded image carries a
 * device pixel ratio matching its file, and LogicalSize and DrawPicture use that ratio to turn
 * logical rectangles into image pixels.
 */
#include "ui/kit/png_resource.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <atomic>
#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace. Calling it also pulls
// the resource object out of its static library into every program.
static void InitKuvoResources() { Q_INIT_RESOURCE(kuvo_resources); }

namespace kuvo::ui {

namespace {
// Forced scale. Zero or a negative value leaves the choice to the screens. Atomic, so a store and
// a load on different threads do not race.
std::atomic<int> g_forcedScale{0};
}

void EnsureKitResources() {
  static std::once_flag once;
  // call_once runs the registration exactly once, even when the first loads come from several
  // threads at the same time.
  std::call_once(once, [] { InitKuvoResources(); });
}

int PictureScale() {
  const int forced = g_forcedScale.load();
  if (forced > 0) return forced;
  if (!qGuiApp) return 1;
  // A single high-DPI screen is enough to pick 2x for every picture, including pictures shown on a
  // 1x screen.
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->devicePixelRatio() > 1.0) return 2;
  return qGuiApp->devicePixelRatio() > 1.0 ? 2 : 1;
}

void SetPictureScaleForTesting(int scale) { g_forcedScale.store(scale); }

int LoadPngResource(int id, QImage* out) {
  EnsureKitResources();
  const bool large = PictureScale() > 1;
  QFile file(QStringLiteral(":/png/%1%2.png").arg(id).arg(large ? QStringLiteral("@2x") : QString()));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  QImage image;
  image.loadFromData(file.readAll(), "PNG");
  if (!image.isNull()) {
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(large ? 2.0 : 1.0);
  }
  if (out) *out = image;
  // A file that opens counts as found even when it fails to decode, so callers can tell a missing
  // picture (0) from a broken one (a null image).
  return 1;
}

QImage LoadPngImage(int id) {
  QImage image;
  LoadPngResource(id, &image);
  return image;
}

QIcon ProgramIcon() {
  EnsureKitResources();
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addFile(QStringLiteral(":/icons/kuvo-player-%1.png").arg(size));
  return icon;
}

QSizeF LogicalSize(const QImage& image) { return image.isNull() ? QSizeF() : image.deviceIndependentSize(); }

void DrawPicture(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source) {
  if (image.isNull() || target.isEmpty() || source.isEmpty()) return;
  const qreal r = image.devicePixelRatio();
  // At ratio 2, the logical source (10, 0, 5, 8) reads the image pixels (20, 0, 10, 16).
  const QRectF device(source.x() * r, source.y() * r, source.width() * r, source.height() * r);
  painter.drawImage(target, image, device);
}

void DrawPicture(QPainter& painter, const QRectF& target, const QImage& image) {
  DrawPicture(painter, target, image, QRectF(QPointF(0, 0), LogicalSize(image)));
}

}  // namespace kuvo::ui
