// The string table's format, and the shipped table itself.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "ui/kit/string_table.h"

namespace kuvo::ui {
namespace {

// The text mixes a comment, a blank line, a CRLF ending (row 104's Chinese must come out without
// the carriage return), an empty third column on row 101, the escapes \n, \t and \\, and a
// two-column row. Only the four data rows are kept, in file order.
TEST(StringTable, ParsesRowsCommentsEscapesAndEnglishOnlyRows) {
  const std::string text =
      "# comment\n\n104\tConfirm\t确认\r\n101\t&About...\t\n7\tTwo\\nlines\ta\\tb\\\\c\n8\tOnly English\n";
  std::vector<UiStringRow> rows;
  std::string error;
  ASSERT_TRUE(ParseStringTable(text, &rows, &error)) << error;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].id, 104);
  EXPECT_EQ(rows[0].chinese, "确认");
  EXPECT_EQ(rows[1].english, "&About...");
  EXPECT_TRUE(rows[1].chinese.empty());
  EXPECT_EQ(rows[2].english, "Two\nlines");
  EXPECT_EQ(rows[2].chinese, "a\tb\\c");
  EXPECT_TRUE(rows[3].chinese.empty());
}

TEST(StringTable, RefusesMalformedLinesWithTheLineNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"1\tA\tB\nx\tA\tB\n", "line 2: the number must lie in 1 .. 65535"},
      {"0\tA\tB\n", "line 1: the number must lie in 1 .. 65535"},
      {"65536\tA\n", "line 1: the number must lie in 1 .. 65535"},
      {"-5\tA\n", "line 1: the number must lie in 1 .. 65535"},
      {"12\n", "line 1: expected number, English and Chinese separated by tabs"},
      {"12\tA\tB\tC\n", "line 1: more than three columns"},
      {"12\t\tB\n", "line 1: empty English text"},
      {"12\tA\tB\n# x\n12\tC\tD\n", "line 3: number given twice"},
  };
  for (const Case& c : cases) {
    std::vector<UiStringRow> rows;
    std::string error;
    EXPECT_FALSE(ParseStringTable(c.text, &rows, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(StringTable, ShippedTableHoldsEveryTextInBothLanguages) {
  // KUVO_STRINGS_TSV is the path of the shipped table, given to the test at build time.
  std::ifstream in(KUVO_STRINGS_TSV);
  ASSERT_TRUE(in) << KUVO_STRINGS_TSV;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<UiStringRow> rows;
  std::string error;
  ASSERT_TRUE(ParseStringTable(text, &rows, &error)) << error;
  // Holds pointers into rows, so it is valid only while rows lives.
  std::map<int, const UiStringRow*> byId;
  for (const UiStringRow& row : rows) byId[row.id] = &row;
  const int required[] = {101, 104, 106, 200, 201, 202, 203, 300, 301, 302, 303, 304, 305, 465, 466, 467, 468, 469,
                          470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480, 481, 482, 483, 484, 485, 486, 487,
                          488, 489, 491, 493, 494, 495, 496, 497, 498, 499, 500, 501, 502, 503, 504, 505, 506, 507};
  // Keeps the hand-written id list at 54 entries, the same count the compiled-table test requires
  // at least.
  static_assert(std::size(required) == 54);
  for (int id : required) {
    ASSERT_TRUE(byId.count(id)) << id;
    // Of these only the old About entry is English alone.
    if (id != 101) EXPECT_FALSE(byId[id]->chinese.empty()) << id;
  }
}

}  // namespace
}  // namespace kuvo::ui
