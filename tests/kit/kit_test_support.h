#pragma once
// Helpers of the kit tests: a widget drawn onto a transparent picture, and
// picture comparisons.
#include <QImage>
#include <QWidget>

#include <QPainter>

#include "ui/kit/png_resource.h"

namespace kuvo::kittest {

// The widget's own painting (no window background) at scale 1.
inline QImage RenderWidget(QWidget* widget) {
  QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// `picture` drawn at `at` on a transparent picture of `size`, the way a
// control draws it.
inline QImage Expected(QSize size, const QImage& picture, QPoint at) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  ui::DrawPicture(painter, QRectF(at, ui::LogicalSize(picture)), picture);
  return image;
}

inline bool SamePixels(const QImage& a, const QImage& b) {
  return a.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
         b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

inline int CountColor(const QImage& image, QRgb color) {
  int n = 0;
  const QImage img = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == color) ++n;
  return n;
}

}  // namespace kuvo::kittest
