#pragma once
// The engine offers the video output the size of its decoded buffers, which
// the decoder may pad beyond the picture (a 1920 x 960 H.264 picture arrives
// as 1920 x 962). Taking the padded size would make the engine scale the
// picture into it, and the lens tables, made for the frame size the
// container declares, would sample the wrong pixels. So the picture's own
// size is asked for whenever the offer is that size plus decoder padding;
// the engine then crops instead of scaling.
#include <cstdint>

namespace kuvo {

struct FrameSize {
  uint32_t width;
  uint32_t height;
};

// Decoders pad to their macroblock or alignment unit plus a few lines for
// motion compensation; anything larger is a different picture, not padding.
constexpr uint32_t kMaxDecoderPadding = 64;

// offered: what the engine proposes; picture: the container's frame size
// (0 when unknown).
FrameSize FitFrameToPicture(FrameSize offered, int picture_width, int picture_height);

}  // namespace kuvo
