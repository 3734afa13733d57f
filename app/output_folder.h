#pragma once
// The output folder: where screenshots, screen recordings, converted and
// merged files go. It is kept in the one settings file that survives between
// runs, "kuvoplayerglobal.ini": the folder path as UTF-16LE code units, no
// byte-order mark, no length, no terminator. The main window, the converter
// and the merger all read and write it through these functions.
#include <string>

namespace kuvo::app {

constexpr const char* kSettingsFileName = "kuvoplayerglobal.ini";
// A reader keeps at most this many characters of the stored path.
constexpr size_t kMaxStoredPathChars = 255;
// A settings file larger than this is no path record and is passed over.
constexpr size_t kMaxSettingsFileBytes = 4096;

// The settings file in the per-user configuration folder, which outlives a
// logout; empty when no private folder could be had.
std::string SettingsFilePath();

// Reads the stored folder (UTF-16 as stored). Returns false when the file
// cannot be opened or is passed over (a link, which is never followed, a
// directory, a file over kMaxSettingsFileBytes, or one that is not UTF-16:
// each of these says so in one line on the standard output). An empty file
// gives true and an empty folder.
bool ReadSettingsFile(const std::string& settings_path, std::u16string* folder);

// Writes the folder, replacing the file only once the new one is complete
// (a link in its place is replaced, not followed). Returns false when the
// file could not be written; the old one then stays as it was.
bool WriteSettingsFile(const std::string& settings_path, const std::u16string& folder);

// The default-folder rule of the Windows program, on a Windows temporary
// path: up to the separator before the first "Local", with "AppData"
// replaced by "Kuvo Player\". Kept as a pure function because converted
// settings from that platform follow it; an input without "Local" gives "".
std::u16string WindowsDefaultOutputFolder(const std::u16string& temp_path);

// The default on this platform: "$HOME/Kuvo Player/".
std::string DefaultOutputFolder();

// The start-up read: the stored folder when the settings file opens and
// holds one, else (no file, an empty file) the default, which is created (failure to create is not reported: the
// first file written there reports it). UTF-8, as stored.
std::string LoadOutputFolder();

// Stores the folder the user chose (converter and merger). A failure to
// write is silent for the caller's dialog; the result says whether it
// worked.
bool SaveOutputFolder(const std::string& folder_utf8);

// Joins the output folder and a file name. A folder stored without a
// trailing separator (the converter writes "D:\Out" style paths) still
// gives a file inside it, not a sibling named "OutScreenShot_...".
std::string JoinOutputPath(const std::string& folder, const std::string& file_name);

}  // namespace kuvo::app
