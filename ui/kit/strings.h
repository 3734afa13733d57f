#pragma once
// The user interface's texts by number, in English and Simplified Chinese.
// The language is the one the user's session asks for (Chinese when the
// system's user-interface language is Chinese, English otherwise).
#include <QString>

namespace kuvo::ui {

enum class UiLanguage { kEnglish, kChinese };

UiLanguage CurrentUiLanguage();
// Tests and the language dialog switch it for the running process.
void SetUiLanguage(UiLanguage language);

// The text of `id` in the current language; empty for an unknown number.
QString LoadUiString(int id);
QString LoadUiString(int id, UiLanguage language);

// Numbers used by the windows.
enum StringId : int {
  kStrFinish = 304,
  kStrAskPlainDisplay = 480,
  kStrNotQualified = 481,
  kStrOpenGlRequired = 483,
  kStrScreenshotSaved = 488,
  kStrScreenRecordSaved = 501,
  kStrCancel = 505,
};

}  // namespace kuvo::ui
