#pragma once
// The folders the program works with: where its executable lives, a per-user
// temporary folder that other users cannot write into, and the home folder.
#include <string>
#include <vector>

namespace kuvo {

// Folder of the running executable, with its trailing '/'. Libraries and
// the engine's snapshot and record folders are found relative to it.
std::string ExecutableFolder();

// The folders the program's own parts (libconvert.so, the helper programs)
// are looked for in, in order: the executable's folder (a build tree, an
// unpacked copy), then the private library folder an installed package
// keeps them in, "../lib/kuvo-player/" from the executable's folder. Both
// hang off the executable, so a copy moved elsewhere as a whole still finds
// its own parts and never another installation's.
std::vector<std::string> ProgramPartFolders();

// The path of the first ProgramPartFolders() entry holding `name`, or an
// empty string when none does.
std::string FindProgramPart(const std::string& name);

// A private temporary folder: $XDG_RUNTIME_DIR when it is ours and private,
// else "/tmp/kuvo-<uid>/" created with mode 0700. Returns an empty string
// when no such folder can be had (for example when someone else planted the
// name first), and then says why in `why` when given. The result ends
// with '/'.
std::string UserTempFolder(std::string* why = nullptr);

// The per-user configuration folder "$XDG_CONFIG_HOME/kuvo-player/" (default
// "$HOME/.config/kuvo-player/"), created with mode 0700. Empty when it cannot
// be had as a private directory of ours (a planted link or a folder others
// may write into is never used). Ends with '/'.
std::string UserConfigFolder();

// The per-user cache folder "$XDG_CACHE_HOME/kuvo-player/" (default
// "$HOME/.cache/kuvo-player/"), under the same rules as UserConfigFolder().
std::string UserCacheFolder();

// The per-user data folder "$XDG_DATA_HOME/kuvo-player/" (default
// "$HOME/.local/share/kuvo-player/"), under the same rules: what the user
// made with the program and expects back after a restart (keyframe paths).
std::string UserDataFolder();

// $HOME (or the password database entry) with a trailing '/'.
std::string HomeFolder();

// True when `path` is a directory (not a link to one, with or without a
// trailing '/') owned by the current user that neither group nor others may
// write into.
bool IsPrivateDirectory(const std::string& path);

// Creates one directory level; true when it exists afterwards.
bool EnsureDirectory(const std::string& path);

}  // namespace kuvo
