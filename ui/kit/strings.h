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
  // Main window, its bars and its panel
  kStrOpenHint = 600,
  kStrProductName = 601,
  kStrPlay = 602,
  kStrPause = 603,
  kStrStop = 604,
  kStrMute = 605,
  kStrSoundOn = 606,
  kStrMinimise = 607,
  kStrMaximise = 608,
  kStrRestore = 609,
  kStrClose = 610,
  kStrVolume = 611,
  kStrSeekPosition = 612,
  kStrCurrentTime = 613,
  kStrTotalTime = 614,
  kStrSnapShot = 615,
  kStrRecordPending = 616,
  kStrDirection = 617,
  kStrReset = 618,
  kStrModeSphere = 619,  // the six mode names follow in mode order
  kStrLanguage = 625,
  kStrViewModes = 626,
};

}  // namespace kuvo::ui
