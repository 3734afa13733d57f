#pragma once
// Planar 4:2:0 pictures made into the thumbnail's RGB: colour conversion and
// an area-averaging reduction, the two steps every kind of input ends with.
#include <string>

#include "stitch/photo_picture.h"
#include "stitch/picture_stitch.h"
#include "thumbnailer/thumbnail.h"

namespace kuvo::thumbnailer {

// The size that fits width x height into size x size, keeping its shape
// (each side at least 1).
void FitInto(int width, int height, int size, int* fitWidth, int* fitHeight);

// The picture's storedWidth x storedHeight samples as RGB (BT.601; JPEG's
// full range, or video's 16..235 when `fullRange` is false), reduced to
// width x height by averaging the area each output pixel covers. False when
// memory runs out.
bool ReducedRgb(const stitch::Picture420& picture, bool fullRange, int width, int height, RgbPicture* out);

// The last steps of every thumbnail: a camera's picture (lenses.type 1 or 2)
// stitched, any other kept as it is, then reduced into size x size.
bool FinishThumbnail(const stitch::CameraLenses& lenses, stitch::Picture420 picture, bool fullRange, int size,
                     RgbPicture* thumbnail, std::string* why);

}  // namespace kuvo::thumbnailer
