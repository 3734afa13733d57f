/*
 * Builds the lens tables for one file and writes each non-empty table as raw float32 values into a
 * directory, recording the builder's result and the files written.
 */
#include "cli/lens_table_dump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "calibration/lens_uv_builders.h"

namespace kuvo::cli {

namespace {

bool WriteFloats(const std::string& path, const std::vector<float>& values, std::string* error) {
  std::vector<unsigned char> bytes(values.size() * 4);
  for (size_t i = 0; i < values.size(); ++i) {
    uint32_t bits;
    std::memcpy(&bits, &values[i], 4);
    // Each float's bits go out lowest byte first by shifting, so the file is little-endian
    // whatever the host's byte order.
    for (int k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<unsigned char>(bits >> (8 * k));
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) *error = "cannot write '" + path + "': " + std::strerror(errno);
  return ok;
}

}  // namespace

LensTableDump DumpLensTables(const std::string& dir, const char* path, int32_t cameraType, bool image,
                             int width, int height) {
  LensTableDump dump;
  FileLensTables tables = BuildLensTablesForFile(path, cameraType, image, width, height);
  dump.builderRan = tables.builderRan;
  dump.result = tables.result;
  dump.rows = tables.rows;
  // With no rows nothing is written and the directory is not created; the result code still tells
  // why.
  if (tables.rows == 0) return dump;
  // EEXIST is accepted, so a second dump into the same directory writes over its files.
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    dump.error = "cannot create '" + dir + "': " + std::strerror(errno);
    return dump;
  }
  const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  const std::pair<const char*, const std::vector<float>*> outputs[] = {{"table_a.f32", &tables.a},
                                                                         {"table_b.f32", &tables.b}};
  for (const auto& [name, values] : outputs) {
    if (values->empty()) continue;
    const std::string file = base + name;
    // Writing stops at the first file that fails, and files lists only those fully written before
    // it.
    if (!WriteFloats(file, *values, &dump.error)) return dump;
    dump.files.push_back(file);
  }
  return dump;
}

}  // namespace kuvo::cli
