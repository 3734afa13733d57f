#pragma once
// "Language.ini": the user's interface language as exactly 4 bytes, a
// 32-bit little-endian language identifier (1033 English, 2052 Simplified
// Chinese). It lives in the per-user configuration folder beside the
// settings file. Plain C++: the reader is fuzzed without Qt.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kuvo::ui {

constexpr uint32_t kLanguageIdEnglish = 1033;   // English (United States)
constexpr uint32_t kLanguageIdChinese = 2052;   // Simplified Chinese (China)
constexpr const char kLanguageFileName[] = "Language.ini";

// The identifier in a file's bytes: exactly 4 bytes holding 1033 or 2052.
std::optional<uint32_t> ParseLanguageFile(const uint8_t* data, size_t size);

// Reads the file at `path`. A missing file gives nothing, silently. A file
// that is not a plain regular file (a link, a directory, a device), has the
// wrong size or an unknown identifier is ignored with one line on stdout.
std::optional<uint32_t> ReadLanguageFile(const std::string& path);

// Creates or truncates `path` (mode 0600, never through a link) and writes
// the 4 bytes. Returns 0, or the errno of the step that failed.
int WriteLanguageFile(const std::string& path, uint32_t id);

}  // namespace kuvo::ui
