/*
 * Buffers painting into a transparent image sized to the rectangle in device pixels, then draws it
 * onto the target at the rectangle's corner when destroyed.
 */
#include "ui/kit/arc_mem_dc.h"

#include <cmath>

namespace kuvo {

CArcMemDC::CArcMemDC(QPainter& target, const QRect& rect, qreal scale)
    : m_target(target),
      m_rect(rect),
      m_image(QSize(std::max(1, static_cast<int>(std::ceil(rect.width() * scale))),
                    std::max(1, static_cast<int>(std::ceil(rect.height() * scale)))),
              QImage::Format_ARGB32_Premultiplied) {
  m_image.setDevicePixelRatio(scale);
  m_image.fill(Qt::transparent);
  m_painter.begin(&m_image);
  // The translation lets callers paint in the target's coordinates.
  m_painter.translate(-rect.topLeft());
}

CArcMemDC::~CArcMemDC() {
  // The painter is ended before the image is drawn onto the target.
  m_painter.end();
  m_target.drawImage(m_rect.topLeft(), m_image);
}

}  // namespace kuvo
