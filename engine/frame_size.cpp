/*
 * Picks the frame size to ask the engine for: the container's picture size when the offer exceeds
 * it by less than kMaxDecoderPadding on each side, otherwise the offer unchanged.
 */
#include "engine/frame_size.h"

namespace kuvo {

FrameSize FitFrameToPicture(FrameSize offered, int picture_width, int picture_height) {
  if (picture_width <= 0 || picture_height <= 0) return offered;
  const auto pw = static_cast<uint32_t>(picture_width);
  const auto ph = static_cast<uint32_t>(picture_height);
  // Both >= tests come first so the unsigned differences cannot wrap; a 1920 x 1088 offer for a
  // 1920 x 960 picture is 128 lines over and is kept.
  const bool padded = offered.width >= pw && offered.height >= ph && offered.width - pw < kMaxDecoderPadding &&
                      offered.height - ph < kMaxDecoderPadding;
  return padded ? FrameSize{pw, ph} : offered;
}

}  // namespace kuvo
