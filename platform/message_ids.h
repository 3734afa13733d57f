#pragma once
// The window messages the program's windows exchange. Numbers are fixed:
// the bars, the video area, the renderer and the engine's event sink all
// speak them, and tests post them to drive a window.
#include <cstdint>

namespace kuvo::msg {

constexpr uint32_t kUser = 0x400;

// Floating panel and recording
constexpr uint32_t kSnapShot = 0x46E;
constexpr uint32_t kRecordStart = 0x46F;
constexpr uint32_t kRecordStop = 0x470;
// Control bar, caption bar
constexpr uint32_t kPlayPause = 0x4CD;
constexpr uint32_t kPlayerPosition = 0x4D2;
constexpr uint32_t kVolume = 0x4D3;
constexpr uint32_t kSeek = 0x4D4;
constexpr uint32_t kClose = 0x4D9;
constexpr uint32_t kMinimise = 0x4DB;
constexpr uint32_t kOpenFile = 0x4E0;
constexpr uint32_t kNextFrame = 0x4E7;
constexpr uint32_t kMute = 0x4E8;
constexpr uint32_t kToggleMaximised = 0x4E9;
constexpr uint32_t kPlayerEvent = 0x4EE;
constexpr uint32_t kCaptionHover = 0x4F0;
constexpr uint32_t kCaptionLeave = 0x4F1;
constexpr uint32_t kControlBarHover = 0x4F3;
constexpr uint32_t kOpenConverter = 0x4F8;
constexpr uint32_t kShowPanel = 0x4F9;
constexpr uint32_t kPanelLeave = 0x4FA;
// Video area and renderer
constexpr uint32_t kFrameDrawn = 0x500;
constexpr uint32_t kDrag = 0x501;
constexpr uint32_t kFling = 0x502;
constexpr uint32_t kWheel = 0x503;
constexpr uint32_t kViewMode = 0x504;
constexpr uint32_t kDropFiles = 0x507;
constexpr uint32_t kLeftButtonDown = 0x508;
constexpr uint32_t kRecordSaved = 0x50C;
constexpr uint32_t kScreenshotSaved = 0x50D;
// The renderer could not write a requested screenshot (its reason:
// COpenglRender::ScreenshotError).
constexpr uint32_t kScreenshotFailed = 0x511;
// Converter, merger and trim preview
constexpr uint32_t kRunPhotoJob = 0x505;
constexpr uint32_t kRunVideoJob = 0x506;
constexpr uint32_t kCancelOnClose = 0x509;
constexpr uint32_t kCloseConverter = 0x50A;
constexpr uint32_t kTrimRangeChanged = 0x50B;
constexpr uint32_t kOpenMerger = 0x50E;
constexpr uint32_t kCloseMerger = 0x50F;
constexpr uint32_t kRunMerge = 0x510;
// The job worker handing a finished job back to its window.
constexpr uint32_t kLibraryJobFinished = 0x5E0;
// The pointer moved over the video area: wParam x, lParam y in its
// coordinates. In the full screen the picture covers the bars' strips, and
// the main window brings its bars back from these.
constexpr uint32_t kVideoPointerMoved = 0x5E1;
// Keyframe paths: a key's mark on the seek bar was clicked or right-clicked
// (wParam the key's index, lParam kMarkClicked or kMarkMenu of the kit); the
// panel's Key button (store the view now) and Path button (the path's menu).
constexpr uint32_t kKeyMark = 0x5F0;
constexpr uint32_t kSetKey = 0x5F1;
constexpr uint32_t kPathMenu = 0x5F2;

// Commands (the menu's items, the picture turns), carried in wParam of
// kCommand.
constexpr uint32_t kCommand = 0x111;
constexpr uint32_t kCmdPopupMenu = 1023;  // the video area's right click: the menu at the cursor
constexpr uint32_t kCmdOpenFile = 32772;
constexpr uint32_t kCmdNetStream = 32789;
constexpr uint32_t kCmdSubtitle = 32786;
constexpr uint32_t kCmdHistory = 32781;
constexpr uint32_t kCmdHelp = 32780;
constexpr uint32_t kCmdSettings = 32782;
constexpr uint32_t kCmdProperties = 32792;
constexpr uint32_t kCmdExit = 32779;
constexpr uint32_t kCmdLanguage = 32793;  // the language dialog (a ninth item)
constexpr uint32_t kCmdRotateNone = 32799;
constexpr uint32_t kCmdRotate90 = 32800;
constexpr uint32_t kCmdRotate180 = 32801;
constexpr uint32_t kCmdRotate270 = 32802;

// Player event codes, carried in wParam of kPlayerEvent.
constexpr uint32_t kPlayerEnd = 0x4EA;
constexpr uint32_t kPlayerPaused = 0x4EB;
constexpr uint32_t kPlayerPlaying = 0x4EC;
constexpr uint32_t kPlayerPositionChanged = 0x4ED;
// The first picture of the opened media is on screen.
constexpr uint32_t kPlayerShowing = 0x4EF;
// lParam of the main window's own stop request.
constexpr uint32_t kStopRequestParam = 0x4FB;
// lParam of the trim preview's end-of-media event: play the range again.
constexpr uint32_t kNaturalEndParam = 0x4FC;

}  // namespace kuvo::msg
