/*
 * Looks up the interface texts by number in a table that is parsed once from a compiled-in
 * resource, and keeps the process's language in an atomic integer. Table() loads the table on
 * first use, and Find, LoadUiString, UiStringIds and HasChineseText all read that one static
 * vector. The language is decided lazily from the system locale on the first CurrentUiLanguage
 * call, unless SetUiLanguage or ApplyStoredUiLanguage has set it first.
 */
#include "ui/kit/strings.h"

#include <QFile>
#include <QLocale>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "platform/folders.h"
#include "ui/kit/language_file.h"
#include "ui/kit/png_resource.h"
#include "ui/kit/string_table.h"

namespace kuvo::ui {

namespace {

// std::call_once runs the load exactly once, even with concurrent first callers. A missing
// resource or a parse error is printed and never retried, so every later lookup sees the same
// table. The vector is static and is not changed after the load, so references and row pointers
// into it stay valid for the life of the process.
const std::vector<UiStringRow>& Table() {
  static std::vector<UiStringRow> rows;
  static std::once_flag once;
  std::call_once(once, [] {
    EnsureKitResources();
    QFile file(QStringLiteral(":/text/strings.tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
      std::printf("string table missing from the resources\n");
      return;
    }
    const QByteArray bytes = file.readAll();
    std::string error;
    if (!ParseStringTable(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &rows, &error))
      std::printf("string table: %s\n", error.c_str());
  });
  return rows;
}

// Linear scan in table order. The parser refuses duplicate numbers, so the first match is the only
// one.
const UiStringRow* Find(int id) {
  for (const UiStringRow& row : Table())
    if (row.id == id) return &row;
  return nullptr;
}

std::atomic<int> g_language{-1};  // -1: not decided yet

UiLanguage SystemLanguage() {
  return QLocale::system().language() == QLocale::Chinese ? UiLanguage::kChinese : UiLanguage::kEnglish;
}

}  // namespace

UiLanguage CurrentUiLanguage() {
  int value = g_language.load();
  // Only the first call with nothing set stores the system language. Later calls return the stored
  // value until SetUiLanguage replaces it.
  if (value < 0) {
    value = static_cast<int>(SystemLanguage());
    g_language.store(value);
  }
  return static_cast<UiLanguage>(value);
}

void SetUiLanguage(UiLanguage language) { g_language.store(static_cast<int>(language)); }

uint32_t UiLanguageId(UiLanguage language) {
  return language == UiLanguage::kChinese ? kLanguageIdChinese : kLanguageIdEnglish;
}

std::string LanguageFilePath() {
  const std::string folder = UserConfigFolder();
  // An empty folder gives an empty path, which ApplyStoredUiLanguage treats as "no stored choice".
  return folder.empty() ? std::string() : folder + kLanguageFileName;
}

bool ApplyStoredUiLanguage() {
  const std::string path = LanguageFilePath();
  if (path.empty()) return false;
  const std::optional<uint32_t> id = ReadLanguageFile(path);
  if (!id) return false;
  // Any stored identifier other than the Chinese one selects English.
  SetUiLanguage(*id == kLanguageIdChinese ? UiLanguage::kChinese : UiLanguage::kEnglish);
  return true;
}

QString LoadUiString(int id, UiLanguage language) {
  const UiStringRow* row = Find(id);
  if (!row) return QString();
  // Chinese falls back to the English text when the Chinese column was empty. An unknown number
  // has already returned a null QString.
  if (language == UiLanguage::kChinese && !row->chinese.empty()) return QString::fromStdString(row->chinese);
  return QString::fromStdString(row->english);
}

QString LoadUiString(int id) { return LoadUiString(id, CurrentUiLanguage()); }

std::vector<int> UiStringIds() {
  std::vector<int> ids;
  for (const UiStringRow& row : Table()) ids.push_back(row.id);
  return ids;
}

bool HasChineseText(int id) {
  const UiStringRow* row = Find(id);
  return row && !row->chinese.empty();
}

}  // namespace kuvo::ui
