/*
 * Holds a picture of 8-bit Y, U and V planes in one aligned block and converts it to BGRA with
 * libswscale when asked. Allocate must succeed first: it sets every plane's pitch, line count and
 * offset, the BGRA buffer and the converter. Plane, Pitch and Lines then describe where the planes
 * are written, and ToBgra converts whatever those planes hold at the call.
 */
#include "engine/yuv_picture.h"

#include <cstdlib>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace kuvo {

namespace {
// Rows start on 64-byte boundaries, where the converter's vector code reads
// them fastest.
constexpr uint32_t kRowAlign = 64;
// Rounds up to the next multiple of 64, which works because kRowAlign is a power of two: 100 gives
// 128, 64 stays 64.
uint32_t AlignedPitch(uint32_t bytes) { return (bytes + kRowAlign - 1) & ~(kRowAlign - 1); }
}  // namespace

void CYuvPicture::FreeDeleter::operator()(uint8_t* p) const { std::free(p); }

CYuvPicture::~CYuvPicture() { sws_freeContext(m_scaler); }

bool CYuvPicture::Allocate(uint32_t width, uint32_t height, bool fullRange) {
  if (width == 0 || height == 0) return false;
  // Odd sizes round the chroma up so the last column and row keep a sample: width 1921 gives 961.
  const uint32_t chromaWidth = (width + 1) / 2;
  const uint32_t chromaHeight = (height + 1) / 2;
  size_t total = 0;
  for (int plane = 0; plane < 3; ++plane) {
    // For 1920x1080: Y pitch 1920, 1080 lines; U and V pitch 960, 540 lines; offsets 0, 2073600
    // and 2592000.
    m_pitch[plane] = AlignedPitch(plane == 0 ? width : chromaWidth);
    m_lines[plane] = plane == 0 ? height : chromaHeight;
    m_offset[plane] = total;
    total += static_cast<size_t>(m_pitch[plane]) * m_lines[plane];
  }
  // Every pitch is a multiple of 64, so the total is too, as std::aligned_alloc requires of its
  // size.
  m_planes.reset(static_cast<uint8_t*>(std::aligned_alloc(kRowAlign, total)));
  m_bgra.reset(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height * 4)));
  // sws_freeContext does nothing on null, so the first Allocate passes through this harmlessly.
  sws_freeContext(m_scaler);
  // Same size in and out: only the colours are converted, no filter runs.
  m_scaler = sws_getContext(static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_YUV420P,
                            static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_BGRA, SWS_BILINEAR,
                            nullptr, nullptr, nullptr);
  if (!m_planes || !m_bgra || !m_scaler) return false;
  if (fullRange) {
    const int* coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    // Range flag 1 on the source marks full-range samples; brightness 0 and contrast and
    // saturation of 1 << 16 (1.0 in 16.16 fixed point) leave everything else as it was.
    sws_setColorspaceDetails(m_scaler, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
  }
  // The size is recorded only once every buffer and the converter exist.
  m_width = width;
  m_height = height;
  return true;
}

const uint8_t* CYuvPicture::ToBgra() {
  const uint8_t* const source[3] = {Plane(0), Plane(1), Plane(2)};
  const int sourcePitch[3] = {static_cast<int>(m_pitch[0]), static_cast<int>(m_pitch[1]),
                              static_cast<int>(m_pitch[2])};
  uint8_t* const target[1] = {m_bgra.get()};
  // BGRA rows are packed with no padding, unlike the planes.
  const int targetPitch[1] = {static_cast<int>(m_width * 4)};
  sws_scale(m_scaler, source, sourcePitch, 0, static_cast<int>(m_height), target, targetPitch);
  return m_bgra.get();
}

}  // namespace kuvo
