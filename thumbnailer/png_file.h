#pragma once
// An RGB picture written as a PNG through libpng.
#include <cstdio>

#include "thumbnailer/thumbnail.h"

namespace kuvo::thumbnailer {

// False when libpng or the file refused a byte.
bool WritePng(std::FILE* file, const RgbPicture& picture);

}  // namespace kuvo::thumbnailer
