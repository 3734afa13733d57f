#pragma once
// Compact JSON text for the command line's machine-readable answers, without
// a GUI or framework library (loading one costs every command its start-up).
// Members come out in byte order of their keys, which is also the order a
// reader that sorts keys would print them in, so the text of one answer does
// not depend on the order the fields were set in.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kuvo::cli::json {

// `bytes` as a quoted JSON string (RFC 8259). Valid UTF-8 stays as it is;
// quote, backslash and control characters are escaped; every byte that is
// not part of a well-formed UTF-8 sequence (stray continuation bytes,
// overlong forms, surrogates, values past U+10FFFF, cut-off sequences)
// becomes U+FFFD, so the text is valid UTF-8 whatever the input. `replaced`,
// when given, tells whether that happened.
std::string Quote(std::string_view bytes, bool* replaced = nullptr);

// Lower-case hexadecimal digits of `bytes`, two per byte.
std::string Hex(std::string_view bytes);

class Array;

class Object {
 public:
  void SetString(std::string_view key, std::string_view value);
  void SetInt(std::string_view key, int64_t value);
  void SetBool(std::string_view key, bool value);
  void SetObject(std::string_view key, const Object& value);
  void SetArray(std::string_view key, const Array& value);
  // A name (file name, error text holding one) that may be any bytes: the
  // text under `key`, and when it is not valid UTF-8 its exact bytes in hex
  // under `bytesKey`, so a script can still find the file.
  void SetName(std::string_view key, std::string_view bytesKey, std::string_view name);

  std::string Text() const;

 private:
  void SetRaw(std::string_view key, std::string text);
  std::map<std::string, std::string, std::less<>> m_members;  // key -> its value's JSON text
};

class Array {
 public:
  // As Quote(): `replaced` tells whether bytes that are not UTF-8 were replaced.
  void AppendString(std::string_view value, bool* replaced = nullptr);
  std::string Text() const;
  bool Empty() const { return m_items.empty(); }

 private:
  std::vector<std::string> m_items;  // each item's JSON text
};

}  // namespace kuvo::cli::json
