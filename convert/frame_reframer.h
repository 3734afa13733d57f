#pragma once
// Turns the decoded frames of a 360 video (dual fisheye, or a stitched
// panorama) into the flat view a keyframe path gives at each frame's time:
// the view's lattice is built for every frame, and the lattice kernel
// samples the frame strip by strip across the cores.
#include <memory>
#include <string>

extern "C" {
#include <libavutil/frame.h>
}

namespace kuvo::convert {

class FrameReframer {
 public:
  FrameReframer();
  ~FrameReframer();
  FrameReframer(const FrameReframer&) = delete;
  FrameReframer& operator=(const FrameReframer&) = delete;

  // Reads the path (its JSON text) and the calibration record of `input`,
  // for frames of width x height turned into pictures of outputWidth x
  // outputHeight. 0, KUVO_CONVERT_ERR_ARGUMENTS (a path that does not
  // read), KUVO_CONVERT_ERR_NOT_CAMERA_FILE (neither a dual-fisheye camera
  // file nor a stitched panorama, or a frame that is not 2:1) or
  // KUVO_CONVERT_ERR_NO_MEMORY. Says why on stderr.
  int Init(const std::string& input, int width, int height, const std::string& pathJson, int outputWidth,
           int outputHeight);

  int outputWidth() const;
  int outputHeight() const;

  // in: planar 4:2:0 of the size given to Init, shown at `seconds` from the
  // start of the source; out: planar 4:2:0 of the output size.
  void Reframe(const AVFrame* in, AVFrame* out, double seconds);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace kuvo::convert
