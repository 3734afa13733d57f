#pragma once
// Conversion between the UTF-16 strings the user interface and the settings
// file speak and the UTF-8 paths everything else on this platform uses.
#include <string>
#include <string_view>

namespace kuvo {

// Invalid sequences become U+FFFD instead of being dropped, so a damaged
// name still shows where it went wrong.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// wchar_t strings as libraries with a wide interface (MediaInfo) take them;
// wchar_t holds whole code points on this platform.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

}  // namespace kuvo
