#pragma once
// Folders next to the executable: the engine's own snapshots and
// recordings go there, and the skin settings path is kept from there.
#include <string>

namespace kuvo {

struct ProgramFolders {
  std::string executable;  // with trailing '/'
  std::string skin_settings;  // executable + "skinlib.ini" (kept, never read)
  std::string snapshots;   // executable + "snapshots/"
  std::string records;     // executable + "records/"
};

ProgramFolders GetProgramFolders();

}  // namespace kuvo
