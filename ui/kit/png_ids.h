#pragma once
// Numbers of the skin pictures (resources/skin/pictures.txt draws them).
// A button takes four: normal, hover, pressed, disabled.
namespace kuvo::png {

struct ButtonImages {
  int normal, hover, pressed, disabled;
};
constexpr ButtonImages Set(int first) { return {first, first + 1, first + 2, first + 3}; }

// Caption bar (30 x 30)
constexpr ButtonImages kMinimise = Set(600);
constexpr ButtonImages kMaximise = Set(604);
constexpr ButtonImages kRestore = Set(608);
constexpr ButtonImages kClose = Set(612);
// Control bar (play and pause 36 x 36, the others 30 x 30)
constexpr ButtonImages kPlay = Set(620);
constexpr ButtonImages kPause = Set(624);
constexpr ButtonImages kStop = Set(628);
constexpr ButtonImages kSoundOn = Set(632);
constexpr ButtonImages kMuted = Set(636);
constexpr ButtonImages kOpen = Set(640);
constexpr ButtonImages kConvert = Set(644);
// Floating panel (30 x 30); the record button blinks between two sets
constexpr ButtonImages kSnapShot = Set(660);
constexpr ButtonImages kRecord = Set(664);
constexpr ButtonImages kRecordBlinkOn = Set(668);
constexpr ButtonImages kRecordBlinkOff = Set(672);
constexpr ButtonImages kDirection = Set(676);
constexpr ButtonImages kDirectionFlipped = Set(680);
constexpr ButtonImages kReset = Set(684);
// View modes 0 .. 5, each with a normal and a selected set
constexpr ButtonImages kModeSphere = Set(690), kModeSphereSelected = Set(694);
constexpr ButtonImages kModeTile = Set(698), kModeTileSelected = Set(702);
constexpr ButtonImages kModePlanet = Set(706), kModePlanetSelected = Set(710);
constexpr ButtonImages kModeHalfball = Set(714), kModeHalfballSelected = Set(718);
constexpr ButtonImages kModeIndome = Set(722), kModeIndomeSelected = Set(726);
constexpr ButtonImages kModeLayer = Set(730), kModeLayerSelected = Set(734);
constexpr ButtonImages kPathKey = Set(740);
constexpr ButtonImages kPathMenu = Set(744);
constexpr ButtonImages ModeImages(int mode, bool selected) { return Set(690 + 8 * mode + (selected ? 4 : 0)); }
// Converter: rotation arrows 48 x 48; text buttons 88 x 28 (the button
// writes its words on them); upload, close and min 30 x 30
constexpr ButtonImages kRotateUp = Set(750);
constexpr ButtonImages kRotateDown = Set(754);
constexpr ButtonImages kRotateLeft = Set(758);
constexpr ButtonImages kRotateRight = Set(762);
constexpr ButtonImages kConverterStart = Set(766);
constexpr ButtonImages kConverterStop = Set(770);
constexpr ButtonImages kConverterOpen = Set(774);
constexpr ButtonImages kConverterBrowse = Set(778);
constexpr ButtonImages kConverterOpenDir = Set(782);
constexpr ButtonImages kConverterUpload = Set(786);
constexpr ButtonImages kConverterMerge = Set(790);
constexpr ButtonImages kConverterClose = Set(794);
constexpr ButtonImages kConverterMin = Set(798);
// Merger text buttons (88 x 28)
constexpr ButtonImages kMergerAdd = Set(810);
constexpr ButtonImages kMergerDelete = Set(814);
constexpr ButtonImages kMergerStart = Set(818);
// Upload panel: labelled service pictures (120 x 36)
constexpr ButtonImages kUploadYouTube = Set(830);
constexpr ButtonImages kUploadFacebook = Set(834);
constexpr ButtonImages kUploadYouku = Set(838);
// Language dialog OK button (60 x 30)
constexpr ButtonImages kLanguageOk = {353, 352, 351, 399};

// Picture menu: background, and the four pictures its owner sets
constexpr int kMenuBackground = 294;   // 171 x 200
constexpr int kMenuLeftBand = 850;     // 28 x 175
constexpr int kMenuLeftFiller = 851;   // 28 x 25
constexpr int kMenuBody = 852;         // 143 x 173
constexpr int kMenuBodyFiller = 853;   // 143 x 27
// Seek bar
constexpr int kSeekThumb = 181;         // 26 x 18, centre 11 px from its left
constexpr int kSeekTrack = 182;         // brush of the 2-pixel track
constexpr int kSeekThumbPressed = 191;  // thumb while dragged
// Volume bar
constexpr int kVolumeBackground = 305;
constexpr int kVolumeThumb = 174;
constexpr int kVolumeThumbPressed = 161;
// Range slider
constexpr int kRangeTrack = 434;     // 966 x 18
constexpr int kRangeSelected = 435;  // 966 x 18, a 13-pixel thumb at each end
constexpr int kRangeMarker = 436;    // 3 x 18
// ... and the track and band of a disabled slider, in the disabled faces' colours
constexpr int kRangeTrackDisabled = 437;
constexpr int kRangeSelectedDisabled = 438;
// List progress bar
constexpr int kProgressDone = 860;
constexpr int kProgressRemaining = 861;
// Program icon (64 x 64); the desktop sizes are ":/icons/kuvo-player-<size>.png"
constexpr int kProgramIcon = 476;

// Every button set and every single picture above, for tools and tests
// that walk them all.
constexpr ButtonImages kAllButtonSets[] = {
    kMinimise, kMaximise, kRestore, kClose, kPlay, kPause, kStop, kSoundOn, kMuted, kOpen, kConvert,
    kSnapShot, kRecord, kRecordBlinkOn, kRecordBlinkOff, kDirection, kDirectionFlipped, kReset,
    kModeSphere, kModeSphereSelected, kModeTile, kModeTileSelected, kModePlanet, kModePlanetSelected,
    kModeHalfball, kModeHalfballSelected, kModeIndome, kModeIndomeSelected, kModeLayer, kModeLayerSelected,
    kRotateUp, kRotateDown, kRotateLeft, kRotateRight, kConverterStart, kConverterStop, kConverterOpen,
    kConverterBrowse, kConverterOpenDir, kConverterUpload, kConverterMerge, kConverterClose, kConverterMin,
    kMergerAdd, kMergerDelete, kMergerStart, kUploadYouTube, kUploadFacebook, kUploadYouku, kLanguageOk};
constexpr int kAllSinglePictures[] = {
    kMenuBackground, kMenuLeftBand, kMenuLeftFiller, kMenuBody, kMenuBodyFiller, kSeekThumb, kSeekTrack,
    kSeekThumbPressed, kVolumeBackground, kVolumeThumb, kVolumeThumbPressed, kRangeTrack, kRangeSelected,
    kRangeMarker, kRangeTrackDisabled, kRangeSelectedDisabled, kProgressDone, kProgressRemaining, kProgramIcon};

}  // namespace kuvo::png
