#pragma once
// The pictures the player reads and writes around the renderer: a still
// photo to show, and a screenshot of what was drawn.
#include <string>

#include "render/opengl_render.h"

namespace kuvo {

// Reads a picture file of any format Qt reads, as the renderer shows it.
// 0; -1 null path; -2 the file did not load; -3 out of memory.
int LoadStillPicture(const char* path, StillPicture* picture);
const char* DescribeStillPictureResult(int code);

// Writes a drawn picture as `path`: JPEG through the program's codec, any
// other extension through Qt's writer for it. The picture appears under its
// name only once complete, and replaces a file there only when asked.
// Returns "" or why not.
std::string WriteScreenshotFile(const ReadBackPicture& picture, const std::string& path, bool replaceExisting);

}  // namespace kuvo
