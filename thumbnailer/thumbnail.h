#pragma once
// The thumbnail of a photo or video, as a file manager shows it: a camera's
// photo or video stitched into its equirectangular picture (2:1), anything
// else (a stitched panorama, any other JPEG or MP4) scaled as it is. Reads
// the least it must: JPEGs are decoded at 1/2, 1/4 or 1/8 of their size
// when that is still large enough, videos give one frame from the start.
#include <cstdint>
#include <string>
#include <vector>

namespace kuvo::thumbnailer {

constexpr int kMinSize = 1;
constexpr int kMaxSize = 1024;

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3, top row first
};

enum class ThumbnailKind { kNone, kPhoto, kVideo };

// Whether `path` is a readable, non-empty JPEG or MP4 file, and which; kNone
// with the reason in *why otherwise.
ThumbnailKind ThumbnailKindOf(const char* path, std::string* why);

// Fit the picture of a photo (JPEG) or a video (MP4) into size x size
// (kMinSize..kMaxSize). False, with the reason in *why, for a file that
// cannot be read, a picture or frame beyond calibration/picture_limits.h, and
// damaged data: a thumbnail is only made of a picture that decoded whole.
// Videos need FFmpeg, which photos never load: they live in separate
// libraries (kuvo_thumbnail_photo, kuvo_thumbnail_video).
bool MakePhotoThumbnail(const char* path, int size, RgbPicture* thumbnail, std::string* why);
bool MakeVideoThumbnail(const char* path, int size, RgbPicture* thumbnail, std::string* why);

// Either of the above, as the file's kind says (for callers that link both).
bool MakeThumbnail(const char* path, int size, RgbPicture* thumbnail, std::string* why);

}  // namespace kuvo::thumbnailer
