#pragma once
// Camera files for the export tests: small dual-fisheye clips and photos of
// the procedural scene, stitched files, and plain files without a record.
#include <string>

namespace kuvo::test {

// A dual-fisheye camera clip, width x width/2, `frames` at 30 fps, with sound.
std::string MakeCameraClip(const std::string& folder, const std::string& name, int width, int frames);
// A dual-fisheye camera photo, width x width/2.
std::string MakeCameraPhoto(const std::string& folder, const std::string& name, int width);
// A stitched (spherically marked) video and a plain video without a record.
std::string MakeStitchedClip(const std::string& folder, const std::string& name, int frames);
std::string MakePlainClip(const std::string& folder, const std::string& name, int frames);

}  // namespace kuvo::test
