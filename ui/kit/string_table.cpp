/*
 * Parses a tab-separated string table into rows of id, English text and optional Chinese text.
 * Each line is split on tabs, its id is checked for range and uniqueness, and its texts are
 * unescaped. The first bad line stops parsing with an error naming its line number. Rows are
 * written out only when the whole text parses.
 */
#include "ui/kit/string_table.h"

#include <set>

namespace kuvo::ui {

namespace {

std::string Unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char next = s[i + 1];
      if (next == 'n' || next == 't' || next == '\\') {
        out += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
        ++i;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      // A trailing tab yields an empty last field, so a line ending in a tab after two fields
      // counts as three columns.
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

bool ParseId(std::string_view s, int* id) {
  // At most five digits keeps the value within int before the range check. Signs, spaces and other
  // characters are refused.
  if (s.empty() || s.size() > 5) return false;
  int value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  *id = value;
  return true;
}

}  // namespace

bool ParseStringTable(std::string_view text, std::vector<UiStringRow>* rows, std::string* error) {
  std::vector<UiStringRow> parsed;
  std::set<int> seen;
  size_t pos = 0;
  int lineNo = 0;
  auto fail = [&](const char* reason) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + reason;
    return false;
  };
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // After the last line, pos passes the end and the loop stops. A final line without a newline
    // is still read.
    pos = end + 1;
    ++lineNo;
    // The \r of a CRLF line end is dropped.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines and lines starting with '#' are skipped but still counted, so error line numbers
    // match the text.
    if (line.empty() || line.front() == '#') continue;
    const std::vector<std::string_view> fields = SplitTabs(line);
    if (fields.size() < 2) return fail("expected number, English and Chinese separated by tabs");
    if (fields.size() > 3) return fail("more than three columns");
    UiStringRow row;
    if (!ParseId(fields[0], &row.id)) return fail("the number must lie in 1 .. 65535");
    if (!seen.insert(row.id).second) return fail("number given twice");
    row.english = Unescape(fields[1]);
    if (row.english.empty()) return fail("empty English text");
    if (fields.size() == 3) row.chinese = Unescape(fields[2]);
    parsed.push_back(std::move(row));
  }
  if (rows) *rows = std::move(parsed);
  return true;
}

}  // namespace kuvo::ui
