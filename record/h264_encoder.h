#pragma once
// The H.264 encoder wrapper of screen recordings, around libx264: the "fast"
// preset with the recording's picture size, frame rate, average bit rate and
// key-frame interval. Output is Annex B (start codes), parameter sets in front
// of every key frame, one slice per picture, no B frames (so the decode order
// is the capture order and the writer needs no reordering).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kuvo {

struct EncoderParams {
  uint32_t nBitRate = 0xA00000;  // bit/s
  float fFrameRate = 30.0f;
  uint32_t nKeyInterval = 30;
  uint32_t nLast = 0;
};

struct EncoderInput {
  int nWidth = 0;
  int nHeight = 0;
  EncoderParams params;
};

// Picture types of EncodeFrame.
constexpr int kPictureKey = 0x1001;
constexpr int kPictureNonKey = 0x1003;

struct EncoderPicture {
  int nType = kPictureNonKey;
  const uint8_t* planes[3] = {};  // I420: Y, U, V
  int64_t nTimeMs = 0;
};

struct EncodedFrame {
  std::vector<uint8_t> nal;  // every NAL unit of the picture, start codes included
  int64_t nTimeMs = 0;        // capture time of the picture it encodes
  bool bKey = false;
};

struct H264Encoder;

// I420 bytes of one picture: width x height x 3 / 2.
size_t EncoderFrameSize(int nWidth, int nHeight);
// 0 or -1.
int OpenEncoder(const EncoderInput& input, H264Encoder** handle);
// 0 or -1; out->nal is empty when the encoder holds the picture back.
int EncodeFrame(H264Encoder* handle, const EncoderPicture& picture, EncodedFrame* out);
// Gives the next picture held back, 0 with an empty out->nal when none is left.
int FlushEncoder(H264Encoder* handle, EncodedFrame* out);
void CloseEncoder(H264Encoder* handle);

}  // namespace kuvo
