#include "record/h264_encoder.h"

#include <cmath>
#include <new>

extern "C" {
#include <x264.h>
}

namespace kuvo {

struct H264Encoder {
  x264_t* encoder = nullptr;
  int width = 0;
  int height = 0;
};

namespace {

void CopyOutput(x264_nal_t* nals, int count, int bytes, const x264_picture_t& out, EncodedFrame* frame) {
  frame->nal.clear();
  if (bytes <= 0 || count <= 0) return;
  // The payloads of one call lie back to back in x264's buffer.
  frame->nal.assign(nals[0].p_payload, nals[0].p_payload + bytes);
  frame->nTimeMs = out.i_pts;
  frame->bKey = out.b_keyframe != 0;
}

}  // namespace

size_t EncoderFrameSize(int nWidth, int nHeight) {
  return static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 3 / 2;
}

int OpenEncoder(const EncoderInput& input, H264Encoder** handle) {
  if (!handle || input.nWidth <= 0 || input.nHeight <= 0 || input.nWidth % 2 || input.nHeight % 2) return -1;
  *handle = nullptr;
  x264_param_t param;
  if (x264_param_default_preset(&param, "fast", nullptr) < 0) return -1;
  param.i_width = input.nWidth;
  param.i_height = input.nHeight;
  param.i_csp = X264_CSP_I420;
  const float rate = input.params.fFrameRate > 0 ? input.params.fFrameRate : 30.0f;
  param.i_fps_num = static_cast<uint32_t>(std::lround(rate * 1000));
  param.i_fps_den = 1000;
  param.i_timebase_num = 1;
  param.i_timebase_den = 1000;  // picture times in milliseconds
  param.b_vfr_input = 0;
  param.rc.i_rc_method = X264_RC_ABR;
  param.rc.i_bitrate = static_cast<int>(input.params.nBitRate / 1000);
  param.i_keyint_max = static_cast<int>(input.params.nKeyInterval ? input.params.nKeyInterval : 30);
  param.i_bframe = 0;
  param.b_sliced_threads = 0;
  param.i_slice_count = 1;
  // No lookahead: every picture the lookahead holds is a full picture of
  // memory, and the recording's whole program must stay small beside the
  // player. Without it the macroblock tree has nothing to look at, so it
  // goes too; at 10 Mbit/s for 1920 x 960 the bits are plenty without it.
  param.rc.i_lookahead = 0;
  param.rc.b_mb_tree = 0;
  param.i_sync_lookahead = 0;
  // Two frame threads: as fast as x264's own choice on two cores, and each
  // thread fewer holds a set of pictures of its own.
  param.i_threads = 2;
  // The recording runs beside the player on the same cores. At 10 Mbit/s for
  // 1920 x 960 the bits are plenty; the preset's costlier motion search buys
  // little and made the encoder four times slower (bench/record_bench.sh).
  param.analyse.i_me_method = X264_ME_DIA;
  param.analyse.i_subpel_refine = 2;
  param.i_frame_reference = 1;
  param.analyse.b_mixed_references = 0;
  param.analyse.i_trellis = 0;
  param.analyse.i_weighted_pred = X264_WEIGHTP_NONE;
  param.b_annexb = 1;
  param.b_repeat_headers = 1;
  param.i_log_level = X264_LOG_ERROR;
  if (x264_param_apply_profile(&param, "high") < 0) return -1;
  auto* h = new (std::nothrow) H264Encoder;
  if (!h) return -1;
  h->encoder = x264_encoder_open(&param);
  if (!h->encoder) {
    delete h;
    return -1;
  }
  h->width = input.nWidth;
  h->height = input.nHeight;
  *handle = h;
  return 0;
}

int EncodeFrame(H264Encoder* handle, const EncoderPicture& picture, EncodedFrame* out) {
  if (!handle || !out || !picture.planes[0] || !picture.planes[1] || !picture.planes[2]) return -1;
  x264_picture_t in;
  x264_picture_init(&in);
  in.img.i_csp = X264_CSP_I420;
  in.img.i_plane = 3;
  for (int i = 0; i < 3; ++i) in.img.plane[i] = const_cast<uint8_t*>(picture.planes[i]);
  in.img.i_stride[0] = handle->width;
  in.img.i_stride[1] = in.img.i_stride[2] = handle->width / 2;
  in.i_type = picture.nType == kPictureKey ? X264_TYPE_IDR : picture.nType == kPictureNonKey ? X264_TYPE_P : X264_TYPE_B;
  in.i_pts = picture.nTimeMs;
  x264_picture_t pic_out;
  x264_nal_t* nals = nullptr;
  int count = 0;
  const int bytes = x264_encoder_encode(handle->encoder, &nals, &count, &in, &pic_out);
  if (bytes < 0) return -1;
  CopyOutput(nals, count, bytes, pic_out, out);
  return 0;
}

int FlushEncoder(H264Encoder* handle, EncodedFrame* out) {
  if (!handle || !out) return -1;
  out->nal.clear();
  while (out->nal.empty() && x264_encoder_delayed_frames(handle->encoder) > 0) {
    x264_picture_t pic_out;
    x264_nal_t* nals = nullptr;
    int count = 0;
    const int bytes = x264_encoder_encode(handle->encoder, &nals, &count, nullptr, &pic_out);
    if (bytes < 0) return -1;
    CopyOutput(nals, count, bytes, pic_out, out);
  }
  return 0;
}

void CloseEncoder(H264Encoder* handle) {
  if (!handle) return;
  if (handle->encoder) x264_encoder_close(handle->encoder);
  delete handle;
}

}  // namespace kuvo
