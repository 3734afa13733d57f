#pragma once
// Stitches the decoded frames of one dual-fisheye (or single-fisheye) video
// into equirectangular pictures, through the photo stitcher's map builder
// and remap kernel: the maps are built once per job, each frame is remapped
// strip by strip across the cores.
#include <memory>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

namespace kuvo::convert {

class FrameStitcher {
 public:
  FrameStitcher();
  ~FrameStitcher();
  FrameStitcher(const FrameStitcher&) = delete;
  FrameStitcher& operator=(const FrameStitcher&) = delete;

  // Reads the calibration record of `input` and builds the maps for frames
  // of width x height. 0, KUVO_CONVERT_ERR_NOT_CAMERA_FILE (no usable
  // record, a camera type it cannot stitch, or a frame that does not fit the
  // lenses) or KUVO_CONVERT_ERR_NO_MEMORY.
  int Init(const std::string& input, int width, int height, int rotation, bool highQuality);

  int outputWidth() const;
  int outputHeight() const;

  // in: planar 4:2:0 of the size given to Init; out: planar 4:2:0 of the
  // output size, owned by the caller (any strides).
  void Stitch(const AVFrame* in, AVFrame* out);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kuvo::convert
