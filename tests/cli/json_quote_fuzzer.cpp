// libFuzzer target: any bytes as a name in the command line's JSON. The text
// must be one well-formed JSON string in valid UTF-8, and a name that was
// valid UTF-8 must read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/json_text.h"

namespace {

// Undoes the writer's escapes; aborts on anything a JSON string may not hold.
std::string Unescape(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') std::abort();
  std::string out;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == '"') std::abort();
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    if (++i + 1 >= text.size()) std::abort();
    switch (text[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        // The writer escapes only control characters this way.
        if (i + 4 >= text.size() - 1 || text.substr(i + 1, 2) != "00") std::abort();
        int value = 0;
        for (const char digit : text.substr(i + 3, 2)) {
          const size_t at = std::string_view("0123456789abcdef").find(digit);
          if (at == std::string_view::npos) std::abort();
          value = value * 16 + static_cast<int>(at);
        }
        if (value >= 0x20) std::abort();
        out += static_cast<char>(value);
        i += 4;
        break;
      }
      default: std::abort();
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kuvo::cli::json::Quote;
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  bool replaced = false;
  const std::string text = Quote(name, &replaced);
  const std::string back = Unescape(text);
  // The text is valid UTF-8: quoting it again replaces nothing.
  bool again = true;
  Quote(back, &again);
  if (again) std::abort();
  if (!replaced && back != name) std::abort();
  if (replaced && back == name) std::abort();
  return 0;
}
