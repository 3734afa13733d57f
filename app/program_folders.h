#pragma once
// Folders next to the executable: the engine's own snapshots and
// recordings go there, and the skin settings path is kept from there.
#include <string>

namespace kuvo::app {

struct ProgramFolders {
  std::string executable;  // with trailing '/'
  std::string skin_settings;  // executable + "skinlib.ini" (kept, never read)
  std::string snapshots;   // executable + "snapshots/"
  std::string records;     // executable + "records/"
};

ProgramFolders GetProgramFolders();

// The theme the main window runs with. Prints "m_nThemeid=%d\n" as the
// program always has; -1 would stand for "unset" and becomes 2.
int StartupThemeId(int requested = 2);

}  // namespace kuvo::app
