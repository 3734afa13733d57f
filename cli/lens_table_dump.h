#pragma once
// probe --dump-tables: the lens tables the player would build for a file,
// written as raw little-endian float32 (x, y) pairs, 181 pairs per row.
#include <cstdint>
#include <string>
#include <vector>

namespace kuvo::cli {

struct LensTableDump {
  bool builderRan = false;  // camera type 1 or 2
  int32_t result = 0;       // the builder's result code
  int rows = 0;             // rows per table written
  std::vector<std::string> files;
  std::string error;        // a file that could not be written
};

// Writes DIR/table_a.f32 and, for a dual-fisheye file, DIR/table_b.f32
// (DIR is created when missing, one level).
LensTableDump DumpLensTables(const std::string& dir, const char* path, int32_t cameraType, bool image,
                             int width, int height);

}  // namespace kuvo::cli
