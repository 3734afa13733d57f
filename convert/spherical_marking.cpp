/*
 * Attaches, detects and copies the stream side data from which the MP4 muxer writes Spherical
 * Video V2 boxes. AddSphericalV2 marks a new output stream as monoscopic equirectangular,
 * HasSphericalV2 tests an input stream, and CopySphericalV2 duplicates both records from one
 * stream onto another. Every attachment goes through AttachSideData, so a buffer belongs either to
 * the stream or to nobody.
 */
#include "convert/spherical_marking.h"

#include <cstring>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
}

#include "convert/convert_api.h"

namespace kuvo::convert {

namespace {
// A null buffer stands for a failed allocation, so callers can pass an allocator's result straight
// in.
int AttachSideData(AVStream* stream, AVPacketSideDataType type, uint8_t* data, size_t size) {
  if (!data) return KUVO_CONVERT_ERR_NO_MEMORY;
  // av_stream_add_side_data takes ownership on success only.
  if (av_stream_add_side_data(stream, type, data, size) < 0) {
    av_free(data);
    return KUVO_CONVERT_ERR_NO_MEMORY;
  }
  return 0;
}
}  // namespace

int AddSphericalV2(AVStream* stream) {
  size_t size = 0;
  // av_spherical_alloc reports the size it allocated, which is passed on instead of the struct
  // size.
  AVSphericalMapping* mapping = av_spherical_alloc(&size);
  if (!mapping) return KUVO_CONVERT_ERR_NO_MEMORY;
  mapping->projection = AV_SPHERICAL_EQUIRECTANGULAR;
  int r = AttachSideData(stream, AV_PKT_DATA_SPHERICAL, reinterpret_cast<uint8_t*>(mapping), size);
  // If the stereo step fails after this, the spherical record stays attached to the stream.
  if (r) return r;
  AVStereo3D* stereo = av_stereo3d_alloc();
  if (!stereo) return KUVO_CONVERT_ERR_NO_MEMORY;
  stereo->type = AV_STEREO3D_2D;
  return AttachSideData(stream, AV_PKT_DATA_STEREO3D, reinterpret_cast<uint8_t*>(stereo), sizeof(AVStereo3D));
}

bool HasSphericalV2(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_SPHERICAL, &size);
  // The size check keeps the cast from reading past a record shorter than the struct.
  if (!data || size < sizeof(AVSphericalMapping)) return false;
  return reinterpret_cast<const AVSphericalMapping*>(data)->projection == AV_SPHERICAL_EQUIRECTANGULAR;
}

int CopySphericalV2(const AVStream* in, AVStream* out) {
  // Each record is copied on its own; a missing one is skipped, so an input without side data
  // copies nothing and succeeds.
  for (AVPacketSideDataType type : {AV_PKT_DATA_SPHERICAL, AV_PKT_DATA_STEREO3D}) {
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(in, type, &size);
    if (!data || !size) continue;
    // A copy is made because the input stream keeps ownership of its own side data.
    uint8_t* copy = static_cast<uint8_t*>(av_malloc(size));
    if (!copy) return KUVO_CONVERT_ERR_NO_MEMORY;
    std::memcpy(copy, data, size);
    const int r = AttachSideData(out, type, copy, size);
    if (r) return r;
  }
  return 0;
}

}  // namespace kuvo::convert
