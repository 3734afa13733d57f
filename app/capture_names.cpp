/*
 * Builds time-stamped capture file names and picks the first one not yet used in the output
 * folder, adding a counter when the plain name is taken.
 */
#include "app/capture_names.h"

#include <sys/stat.h>

#include <cstdio>

#include "app/output_folder.h"

namespace kuvo::app {

std::string CaptureStem(const char* prefix, const std::tm& t) {
  char text[96];
  // tm_year counts from 1900 and tm_mon from 0, so tm_year 126 with tm_mon 11 prints as 2026-12.
  std::snprintf(text, sizeof text, "%s_%d-%02d-%02d-%02d-%02d-%02d", prefix, t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

std::string FreeCapturePath(const std::string& folder, const std::string& stem, const std::string& extension,
                            const std::function<bool(const std::string&)>& taken) {
  const auto exists = [](const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
  };
  // lstat does not follow links, so a dangling link still counts as a taken name.
  const auto isTaken = taken ? taken : std::function<bool(const std::string&)>(exists);
  std::string path = JoinOutputPath(folder, stem + extension);
  // With ScreenShot_x.jpg taken, this tries ScreenShot_x_1.jpg, then _2, and stops at the first
  // free one.
  for (int n = 1; isTaken(path); ++n) path = JoinOutputPath(folder, stem + "_" + std::to_string(n) + extension);
  return path;
}

}  // namespace kuvo::app
