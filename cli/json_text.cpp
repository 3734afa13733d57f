/*
 * Builds compact JSON text by hand. Quote and Hex turn arbitrary bytes into valid string content,
 * while Object and Array store each member's finished JSON text, so nesting works by storing one
 * value's Text() inside another. Object keeps its members in a map ordered by key bytes and
 * replaces a key that is set twice; Text() joins the members with commas only at the end.
 */
#include "cli/json_text.h"

namespace kuvo::cli::json {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence starting at s[i] (Unicode's table
// of well-formed byte sequences), or 0 when the byte there starts none.
size_t WellFormedLength(std::string_view s, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = at(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  // Only the second byte has a narrower range; the later bytes always take 0x80..0xBF.
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 80 80 would encode a code point in more bytes than it needs, so with the low bound 0xA0
    // it gives 0, while E0 A0 80 gives 3.
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input gives 0, so a final lone C3 becomes one
  // replacement.
  if (s.size() - i < length) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string Quote(std::string_view bytes, bool* replaced) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out += '"';
  bool anyReplaced = false;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const size_t length = WellFormedLength(bytes, i);
    if (length == 0) {
      // One replacement per byte, as the usual decoders do, and go on with
      // the next byte: it may start a sequence of its own.
      out += kReplacement;
      anyReplaced = true;
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  out += '"';
  if (replaced) *replaced = anyReplaced;
  return out;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const unsigned char c = static_cast<unsigned char>(byte);
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
  }
  return out;
}

void Object::SetRaw(std::string_view key, std::string text) {
  // The transparent comparator lets find take the string_view without building a std::string; a
  // string key is made only for a new member.
  auto it = m_members.find(key);
  if (it == m_members.end()) {
    m_members.emplace(std::string(key), std::move(text));
  } else {
    it->second = std::move(text);
  }
}

void Object::SetString(std::string_view key, std::string_view value) { SetRaw(key, Quote(value)); }

void Object::SetInt(std::string_view key, int64_t value) { SetRaw(key, std::to_string(value)); }

void Object::SetBool(std::string_view key, bool value) { SetRaw(key, value ? "true" : "false"); }

// The nested object's text is copied in now, so later changes to that object do not reach this
// member.
void Object::SetObject(std::string_view key, const Object& value) { SetRaw(key, value.Text()); }

void Object::SetArray(std::string_view key, const Array& value) { SetRaw(key, value.Text()); }

void Object::SetName(std::string_view key, std::string_view bytesKey, std::string_view name) {
  bool replaced = false;
  SetRaw(key, Quote(name, &replaced));
  if (replaced) SetString(bytesKey, Hex(name));
}

std::string Object::Text() const {
  std::string out = "{";
  for (const auto& [key, value] : m_members) {
    // Any member makes the text longer than the opening brace, so a comma goes before every member
    // but the first.
    if (out.size() > 1) out += ',';
    // Keys go through Quote too, so a key with bad bytes still gives valid UTF-8.
    out += Quote(key);
    out += ':';
    out += value;
  }
  out += '}';
  return out;
}

void Array::AppendString(std::string_view value, bool* replaced) { m_items.push_back(Quote(value, replaced)); }

std::string Array::Text() const {
  std::string out = "[";
  for (const std::string& item : m_items) {
    if (out.size() > 1) out += ',';
    out += item;
  }
  out += ']';
  return out;
}

}  // namespace kuvo::cli::json
