#pragma once
// CArcMemDC: paint into an off-screen picture of a rectangle and copy it
// onto the target in one go when the object goes out of scope. Qt widgets
// are double-buffered already; controls use this where they compose a
// picture from several layers first (the range slider).
#include <QImage>
#include <QPainter>
#include <QRect>

namespace kuvo {

class CArcMemDC {
 public:
  // `scale`: device pixels per logical pixel of the target.
  CArcMemDC(QPainter& target, const QRect& rect, qreal scale = 1.0);
  ~CArcMemDC();
  CArcMemDC(const CArcMemDC&) = delete;
  CArcMemDC& operator=(const CArcMemDC&) = delete;

  // Paints in the target's coordinates: (rect.x, rect.y) is the top left.
  QPainter& Painter() { return m_painter; }

 private:
  QPainter& m_target;
  QRect m_rect;
  QImage m_image;
  QPainter m_painter;
};

// The trim preview's name for the same service.
using CMemDC_t = CArcMemDC;

}  // namespace kuvo
