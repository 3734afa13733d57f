#include "ui/kit/strings.h"

#include <QLocale>

#include <atomic>
#include <optional>

namespace kuvo::ui {

namespace {

struct StringEntry {
  int id;
  const char* english;
  const char* chinese;  // UTF-8; null: the English text serves both
};

// One row per text; add rows as windows need them.
constexpr StringEntry kStrings[] = {
    {304, "Finish", "完成"},
    {480, "The driver of Video Card does not support OpenGL2.0. Do you want to play as non-panoramic video?",
     "显卡OpenGl版本低于2.0，是否以非全景模式播放该文件？"},
    {481, "This file is not captured by a qualified camera!", "该文件不是由合法相机拍摄的！"},
    {483, "OpenGL2.0 is required. Please upgrade the driver of video card!", "要求OpenGL2.0以上，请升级显卡驱动！"},
    {488, "Screenshot saved in", "截屏文件保存在"},
    {501, "Screen record saved in", "录屏文件保存在"},
    {505, "Cancel", "取消"},
    // Main window
    {600, "Open a camera video or photo with the Open button below, or drop the file here.",
     "点击下方的“打开”按钮，或把相机拍摄的视频、照片拖到这里。"},
    {601, "Kuvo Player", nullptr},
    {602, "Play", "播放"},
    {603, "Pause", "暂停"},
    {604, "Stop", "停止"},
    {605, "Mute", "静音"},
    {606, "Sound on", "取消静音"},
    {607, "Minimise", "最小化"},
    {608, "Maximise", "最大化"},
    {609, "Restore", "还原"},
    {610, "Close", "关闭"},
    {611, "Volume", "音量"},
    {612, "Position", "播放进度"},
    {613, "Current time", "当前时间"},
    {614, "Total time", "总时长"},
    {615, "SnapShot", "截屏"},
    {616, "Record (screen recording is not available yet)", "录屏（暂不可用）"},
    {617, "Direction", "方向"},
    {618, "Reset", "复位"},
    {619, "Sphere", "球面"},
    {620, "Tile", "平铺"},
    {621, "Planet", "小行星"},
    {622, "Halfball", "半球"},
    {623, "Indome", "穹顶"},
    {624, "Layer", "展开"},
    {625, "Language", "语言"},
    {626, "View modes", "视图模式"},
};

std::atomic<int> g_language{-1};  // -1: not decided yet

UiLanguage SystemLanguage() {
  return QLocale::system().language() == QLocale::Chinese ? UiLanguage::kChinese : UiLanguage::kEnglish;
}

}  // namespace

UiLanguage CurrentUiLanguage() {
  int value = g_language.load();
  if (value < 0) {
    value = static_cast<int>(SystemLanguage());
    g_language.store(value);
  }
  return static_cast<UiLanguage>(value);
}

void SetUiLanguage(UiLanguage language) { g_language.store(static_cast<int>(language)); }

QString LoadUiString(int id, UiLanguage language) {
  for (const StringEntry& e : kStrings) {
    if (e.id != id) continue;
    if (language == UiLanguage::kChinese && e.chinese) return QString::fromUtf8(e.chinese);
    return QString::fromUtf8(e.english);
  }
  return QString();
}

QString LoadUiString(int id) { return LoadUiString(id, CurrentUiLanguage()); }

}  // namespace kuvo::ui
