// The command line's JSON writer against an independent reader (Qt's): any
// bytes give valid JSON, and what is read back is what was meant.
#include <gtest/gtest.h>

#include <string>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/json_text.h"

namespace kuvo::cli::json {
namespace {

// Reads `text` (one JSON array holding one string) with Qt; fails on invalid JSON.
std::string ReadBack(const std::string& quoted) {
  const QByteArray text = QByteArray::fromStdString("[" + quoted + "]");
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " in " << quoted;
  return doc.array().at(0).toString().toStdString();
}

TEST(JsonQuote, EscapesAndReplacesSoAnyBytesStayValid) {
  struct Case {
    std::string in;
    std::string text;  // what Quote writes
    bool replaced;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"", "\"\"", false},
      {"plain name.jpg", "\"plain name.jpg\"", false},
      {"quote\"back\\slash/", "\"quote\\\"back\\\\slash/\"", false},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"", false},
      {std::string("nul\0x", 5), "\"nul\\u0000x\"", false},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\"", false},
      {"фото 照片 \xF0\x9F\x93\xB7", "\"фото 照片 \xF0\x9F\x93\xB7\"", false},
      {"\xE2\x80\xA8", "\"\xE2\x80\xA8\"", false},  // U+2028 is valid JSON as it is
      {"a\xFF\xFE" "b", "\"a" + fffd + fffd + "b\"", true},
      {"cut\xE6\x97", "\"cut" + fffd + fffd + "\"", true},           // sequence cut off at the end
      {"\xE6\x97.", "\"" + fffd + fffd + ".\"", true},                // cut off by an ASCII byte
      {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\"", true},       // a surrogate
      {"\xC0\x80", "\"" + fffd + fffd + "\"", true},                  // overlong NUL
      {"\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\"", true},  // past U+10FFFF
      {"\x80\xC3\xA9", "\"" + fffd + "\xC3\xA9\"", true},             // stray continuation, then é
  };
  for (const Case& c : cases) {
    bool replaced = !c.replaced;
    const std::string text = Quote(c.in, &replaced);
    EXPECT_EQ(text, c.text) << c.in;
    EXPECT_EQ(replaced, c.replaced) << c.in;
    const std::string back = ReadBack(text);
    if (!c.replaced) {
      EXPECT_EQ(back, c.in);
    }
  }
  // Every single byte and every pair of high bytes, through the other reader.
  for (int a = 0; a < 256; ++a) {
    for (int b = 0x80; b < 256; ++b) {
      const std::string in{static_cast<char>(a), static_cast<char>(b), 'z'};
      bool replaced = false;
      const std::string back = ReadBack(Quote(in, &replaced));
      if (!replaced) {
        EXPECT_EQ(back, in);
      }
      EXPECT_EQ(back.back(), 'z');
    }
  }
}

TEST(JsonObject, KeysInByteOrderAndNamesKeptInHex) {
  Object inner;
  inner.SetInt("rows", 49);
  inner.SetBool("built", true);
  Array files;
  files.AppendString("s/table_a.f32");
  inner.SetArray("files", files);
  Object o;
  o.SetString("verdict", "fisheye");
  o.SetInt("camera_type", -1);
  o.SetObject("lens_tables", inner);
  o.SetName("file", "file_bytes_hex", "ok.jpg");
  o.SetInt("camera_type", 2);  // set again: replaced, not repeated
  EXPECT_EQ(o.Text(),
            "{\"camera_type\":2,\"file\":\"ok.jpg\",\"lens_tables\":{\"built\":true,\"files\":[\"s/table_a.f32\"],"
            "\"rows\":49},\"verdict\":\"fisheye\"}");

  Object bad;
  bad.SetName("file", "file_bytes_hex", "bad\xFF.jpg");
  EXPECT_EQ(bad.Text(), "{\"file\":\"bad\xEF\xBF\xBD.jpg\",\"file_bytes_hex\":\"626164ff2e6a7067\"}");
  EXPECT_EQ(Array().Text(), "[]");
  EXPECT_EQ(Object().Text(), "{}");
}

}  // namespace
}  // namespace kuvo::cli::json
