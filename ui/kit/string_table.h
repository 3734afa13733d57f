#pragma once
// The interface texts as data: one UTF-8 table with a line per text,
//   number <TAB> English <TAB> Simplified Chinese
// so a translator edits one file. '#' starts a comment line; an empty or
// missing Chinese column lets the English text serve both; "\n", "\t" and
// "\\" inside a text stand for a line break, a tab and a backslash.
#include <string>
#include <string_view>
#include <vector>

namespace kuvo::ui {

struct UiStringRow {
  int id = 0;
  std::string english;
  std::string chinese;  // empty: the English text serves both
};

// Parses the whole table. A malformed line (no number, a number outside
// 1 .. 65535, a number given twice, an empty English text, too many
// columns) fails the whole table with "line N: reason" in *error.
bool ParseStringTable(std::string_view text, std::vector<UiStringRow>* rows, std::string* error);

}  // namespace kuvo::ui
