// libFuzzer target: any bytes as the string table; a table that parses
// holds only valid, distinct numbers and non-empty English texts.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "ui/kit/string_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<kuvo::ui::UiStringRow> rows;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!kuvo::ui::ParseStringTable(text, &rows, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::set<int> ids;
  for (const auto& row : rows) {
    if (row.id < 1 || row.id > 65535 || row.english.empty() || !ids.insert(row.id).second) std::abort();
  }
  return 0;
}
