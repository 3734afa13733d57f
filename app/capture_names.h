#pragma once
// Names of the screenshots and screen recordings the main window writes
// into the output folder: "ScreenShot_2026-12-05-07-45-09.jpg",
// "ScreenRecord_....mp4". Two captures in the same second get "_1", "_2",
// ... rather than one replacing the other.
#include <ctime>
#include <functional>
#include <string>

namespace kuvo::app {

constexpr const char* kScreenshotPrefix = "ScreenShot";
constexpr const char* kScreenRecordPrefix = "ScreenRecord";

// "<prefix>_%d-%02d-%02d-%02d-%02d-%02d" of the local time `t`.
std::string CaptureStem(const char* prefix, const std::tm& t);

// The output folder joined (with one separator) to stem + extension, or to
// stem + "_<n>" + extension with the smallest n >= 1 for which `taken` is
// false. `taken` defaults to "a file or link of that name exists".
std::string FreeCapturePath(const std::string& folder, const std::string& stem, const std::string& extension,
                            const std::function<bool(const std::string&)>& taken = {});

}  // namespace kuvo::app
