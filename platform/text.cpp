/*
 * Converts between UTF-8, UTF-16 and wchar_t strings by decoding each input into code points and
 * encoding them again, with U+FFFD standing in for whatever cannot be decoded. The UTF-8 decoder
 * rejects overlong forms, surrogate code points and values past U+10FFFF. The UTF-16 decoder
 * replaces unpaired surrogates. Both wide conversions pass through UTF-16, so they share its
 * checks.
 */
#include "platform/text.h"

namespace kuvo {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Callers pass at most U+10FFFF. For example, U+00E9 gives 0xC3 and then 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 becomes 0xF600 after the subtraction, which gives 0xD83D and then 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}
}  // namespace

std::u16string Utf8ToUtf16(std::string_view in) {
  std::u16string out;
  out.reserve(in.size());
  size_t i = 0;
  while (i < in.size()) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (c < 0x80) { cp = c; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; extra = 1; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; extra = 2; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; extra = 3; min = 0x10000; }
    else { AppendUtf16(out, kReplacement); ++i; continue; }
    size_t j = 1;
    bool ok = true;
    for (; ok && j <= static_cast<size_t>(extra); ++j) {
      // A sequence cut off by the end of input fails here.
      if (i + j >= in.size()) { ok = false; break; }
      const unsigned char cc = static_cast<unsigned char>(in[i + j]);
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      AppendUtf16(out, kReplacement);
      // Skips the lead byte and the continuation bytes already accepted, so the byte that broke
      // the sequence is decoded afresh. For example, E2 82 41 gives U+FFFD and then 'A'.
      i += (j > 1 ? j : 1);
      continue;
    }
    AppendUtf16(out, cp);
    i += extra + 1;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
        ++i;
      } else {
        cp = kReplacement;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::wstring Utf8ToWide(std::string_view utf8) {
  const std::u16string u16 = Utf8ToUtf16(utf8);
  std::wstring out;
  out.reserve(u16.size());
  for (size_t i = 0; i < u16.size(); ++i) {
    char32_t cp = u16[i];
    // Utf8ToUtf16 writes surrogates only as a high unit followed by a low unit, so the second unit
    // is combined without a check.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < u16.size()) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (u16[++i] - 0xDC00);
    }
    out.push_back(static_cast<wchar_t>(cp));
  }
  return out;
}

std::string WideToUtf8(std::wstring_view wide) {
  std::u16string u16;
  u16.reserve(wide.size());
  for (wchar_t wc : wide) {
    const auto cp = static_cast<char32_t>(wc);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      u16.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      u16.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      // Values past U+10FFFF become U+FFFD; surrogate-range values go on as single units, and
      // Utf16ToUtf8 pairs or replaces them.
      u16.push_back(cp > 0x10FFFF ? u'\uFFFD' : static_cast<char16_t>(cp));
    }
  }
  return Utf16ToUtf8(u16);
}

}  // namespace kuvo
