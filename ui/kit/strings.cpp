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
    {201, "Converter", "转码器"},
    {202, "Merger", "合并器"},
    {203, "Upload To", "上传到"},
    {302, "Failed to create output file.", "创建文件失败。"},
    {303, "Failed to convert.", "转码失败。"},
    {304, "Finish", "完成"},
    {305, "Do you want to open the output directory?", "是否要打开输出目录？"},
    {465, "Open", "打开"},
    {466, "Start", "开始"},
    {467, "Stop", "停止"},
    {468, "Open Dir", "目录"},
    {469, "Browse", "浏览"},
    {470, "Merge", "合并"},
    {471, "Please select the rotation:", "请选择旋转角度:"},
    {472, "Video Quality:", "视频质量:"},
    {473, "Output Path:", "输出路径:"},
    {474, "Output Name:", "输出文件名:"},
    {475, "Low", "低"},
    {476, "Medium", "中"},
    {477, "High", "高"},
    {478, "Progress", "进度"},
    {479, "Time Left", "剩余时间"},
    {480, "The driver of Video Card does not support OpenGL2.0. Do you want to play as non-panoramic video?",
     "显卡OpenGl版本低于2.0，是否以非全景模式播放该文件？"},
    {481, "This file is not captured by a qualified camera!", "该文件不是由合法相机拍摄的！"},
    {482, "This file is already stitched!", "该文件已经处理过！"},
    {483, "OpenGL2.0 is required. Please upgrade the driver of video card!", "要求OpenGL2.0以上，请升级显卡驱动！"},
    {484, "Do you want to cancel the stitching?", "是否要取消当前处理？"},
    {485, "Image stitching done", "图像处理完成"},
    {486, "Image stitching failed", "图像处理失败"},
    {487, "Output Path does not exist!", "输出路径不存在！"},
    {488, "Screenshot saved in", "截屏文件保存在"},
    {489, "Please select Files!", "请选择文件！"},
    {491, "Out of memory!", "内存分配失败！"},
    {493, "Merge file saved in", "合并文件保存在"},
    {494, "Merge file failed!", "合并文件失败！"},
    {495, "This file is not yet stitched, please stitch firstly!", "该文件还没有做转码处理，请先处理！"},
    {496, "File Path", "文件路径"},
    {497, "Add", "添加"},
    {498, "Delete", "删除"},
    {499, "Index", "序号"},
    {500, "Input Files", "输入文件"},
    {501, "Screen record saved in", "录屏文件保存在"},
    {502, "Select Output Directory", "选择输出目录"},
    {505, "Cancel", "取消"},
    // The export windows' own texts.
    {650, "Merging...", "正在合并..."},
    {651, "Close", "关闭"},
    {652, "Minimize", "最小化"},
    {653, "Upload", "上传"},
    {654, "Play", "播放"},
    {655, "Pause", "暂停"},
    {656, "Playback position", "播放位置"},
    {657, "Range to convert", "转码范围"},
    {658, "UP", "上"},
    {659, "DOWN", "下"},
    {660, "LEFT", "左"},
    {661, "RIGHT", "右"},
    {662, "Youtube", nullptr},
    {663, "Facebook", nullptr},
    {664, "Youku", "优酷"},
    {665, "Start time", "开始时间"},
    {666, "End time", "结束时间"},
    {667, "Select Files", "选择文件"},
    {668, "Media Files (*.mp4)", "媒体文件 (*.mp4)"},
    {669, "All Files (*)", "所有文件 (*)"},
    {670, "Files (*.mp4 *.mov *.jpg)", "文件 (*.mp4 *.mov *.jpg)"},
    {671, "Video", "视频"},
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
