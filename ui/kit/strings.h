#pragma once
// The user interface's texts by number, in English and Simplified Chinese.
// The table is data (resources/strings.tsv, compiled into the program).
// The language is decided once at start: the choice stored in Language.ini
// (ApplyStoredUiLanguage), else the session's (Chinese when the system's
// user-interface language is Chinese, English otherwise).
#include <QString>

#include <cstdint>
#include <vector>

namespace kuvo::ui {

enum class UiLanguage { kEnglish, kChinese };

UiLanguage CurrentUiLanguage();
// Tests and the language dialog switch it for the running process.
void SetUiLanguage(UiLanguage language);

// Language identifiers as Language.ini stores them (1033, 2052).
uint32_t UiLanguageId(UiLanguage language);
// Reads Language.ini from the per-user configuration folder and, when it
// holds a valid choice, makes it the language of the process. Call before
// the first window. Returns whether a stored choice was applied.
bool ApplyStoredUiLanguage();
// Full path of Language.ini; empty when the configuration folder cannot be had.
std::string LanguageFilePath();

// The text of `id` in the current language; empty for an unknown number.
QString LoadUiString(int id);
QString LoadUiString(int id, UiLanguage language);
// Every number of the table, in table order (the tests walk it).
std::vector<int> UiStringIds();
// True when the table has its own Chinese text for `id` (not the English one).
bool HasChineseText(int id);

// Numbers used by the windows.
enum StringId : int {
  kStrAbout = 101,
  kStrConfirm = 104,
  kStrSelectLanguage = 106,
  kStrProgramTitle = 200,
  kStrConverter = 201,
  kStrMerger = 202,
  kStrUploadTo = 203,
  kStrOpenConverter = 300,
  kStrOpenFile = 301,
  kStrCreateOutputFailed = 302,
  kStrConvertFailed = 303,
  kStrFinish = 304,
  kStrAskOpenOutputDir = 305,
  kStrOpen = 465,
  kStrStart = 466,
  kStrStop = 467,
  kStrOpenDir = 468,
  kStrBrowse = 469,
  kStrMerge = 470,
  kStrSelectRotation = 471,
  kStrVideoQuality = 472,
  kStrOutputPath = 473,
  kStrOutputName = 474,
  kStrQualityLow = 475,
  kStrQualityMedium = 476,
  kStrQualityHigh = 477,
  kStrProgress = 478,
  kStrTimeLeft = 479,
  kStrAskPlainDisplay = 480,
  kStrNotQualified = 481,
  kStrAlreadyStitched = 482,
  kStrOpenGlRequired = 483,
  kStrAskCancelStitching = 484,
  kStrImageStitchDone = 485,
  kStrImageStitchFailed = 486,
  kStrOutputPathMissing = 487,
  kStrScreenshotSaved = 488,
  kStrSelectFiles = 489,
  kStrOutOfMemory = 491,
  kStrMergeSaved = 493,
  kStrMergeFailed = 494,
  kStrNotYetStitched = 495,
  kStrFilePath = 496,
  kStrAdd = 497,
  kStrDelete = 498,
  kStrIndex = 499,
  kStrInputFiles = 500,
  kStrScreenRecordSaved = 501,
  kStrSelectOutputDir = 502,
  kStrAddAudio = 503,
  kStrSelectAudioFile = 504,
  kStrCancel = 505,
  kStrScreenRecordFailed = 506,
  kStrScreenRecordTooShort = 507,
  // Main window, its bars and its panel
  kStrOpenHint = 600,
  kStrProductName = 601,
  kStrPlay = 602,
  kStrPause = 603,
  kStrStopPlayback = 604,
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
  kStrDirection = 617,
  kStrReset = 618,
  kStrModeSphere = 619,  // the six mode names follow in mode order
  kStrLanguage = 625,
  kStrViewModes = 626,
  kStrExit = 627,
  kStrPanoramaMarkingUnknown = 628,
  // The kit's own texts.
  kStrOk = 580,
  kStrSwitchLanguage = 581,
  kStrLanguageNotSaved = 582,
  kStrRecord = 592,
  kStrTimeRange = 597,
  kStrMenu = 599,
  kStrProgressList = 785,
  // Inputs that cannot be used, results that are not a success ("%1" a path,
  // "%2" the system's reason or a code).
  kStrInputMissing = 700,
  kStrInputFolder = 701,
  kStrInputUnreadable = 702,
  kStrInputNotAFile = 703,
  kStrInputEmpty = 704,
  kStrInputOtherKind = 705,
  kStrPictureTooLarge = 706,
  kStrPhotoDamaged = 707,
  kStrVideoEndedEarly = 708,
  kStrOutputExists = 709,
  kStrOutputIsInput = 710,
  kStrRecordUnusable = 711,
  kStrRangeStart = 740,
  kStrRangeEnd = 741,
  kStrCannotJoin = 742,
  kStrJobInputUnreadable = 743,
  kStrJobCannotDecode = 744,
  kStrJobEncoderFailed = 745,
  kStrJobWriteFailed = 746,
  kStrJobBusy = 747,
  kStrJobFailedWithCode = 748,
  kStrNoFileManager = 749,
  kStrNoBrowser = 750,
  // Converter, trim preview, merger and upload panel.
  kStrMerging = 650,
  kStrUpload = 653,
  kStrPlaybackPosition = 656,
  kStrRangeToConvert = 657,
  kStrRotateUp = 658,
  kStrRotateDown = 659,
  kStrRotateLeft = 660,
  kStrRotateRight = 661,
  kStrYouTube = 662,
  kStrFacebook = 663,
  kStrYouku = 664,
  kStrStartTime = 665,
  kStrEndTime = 666,
  kStrSelectFilesTitle = 667,
  kStrMediaFilesFilter = 668,
  kStrAllFilesFilter = 669,
  kStrOpenableFilesFilter = 670,  // the files the player and the converter open
  kStrVideoArea = 671,
  kStrProbeTimedOut = 713,
  kStrDamagedTable = 714,
  kStrNestedTracks = 715,
  kStrTooManyTracks = 716,
  kStrScreenshotFailed = 717,
  kStrRecordFailed = 718,
  kStrSetKey = 900,
  kStrViewPath = 901,
  kStrFollowPath = 902,
  kStrImportPath = 903,
  kStrExportPath = 904,
  kStrExportFlatVideo = 905,
  kStrGoToKey = 906,
  kStrDeleteKey = 907,
  kStrDeleteAllKeys = 908,
  kStrKeysNeedTileOrPlanet = 909,
  kStrPathUnreadable = 910,
  kStrPathNotSaved = 911,
  kStrPathFilesFilter = 912,
  kStrFlatVideo = 913,
  kStrPictureSize = 914,
  kStrPathHasNoKeys = 915,
  kStrSizeLandscape = 916,  // then portrait, square, 4K landscape
  kStrStoredPathUnusable = 922,
  kStrKeysLabel = 923,
  kStrKeyCount = 924,
  kStrKeyMark = 925,
  kStrKeysInPathMode = 926,
  kStrClipLength = 927,
  kStrRangeHoldsNoFrame = 928,
};

}  // namespace kuvo::ui
