/*
 * Derives the folders and skin settings file beside the executable, and picks and prints the theme
 * id the main window starts with.
 */
#include "app/program_folders.h"

#include <cstdio>

#include "platform/folders.h"

namespace kuvo::app {

ProgramFolders GetProgramFolders() {
  ProgramFolders f;
  f.executable = ExecutableFolder();
  f.skin_settings = f.executable + "skinlib.ini";
  f.snapshots = f.executable + "snapshots/";
  f.records = f.executable + "records/";
  return f;
}

int StartupThemeId(int requested) {
  const int theme = requested == -1 ? 2 : requested;
  std::printf("m_nThemeid=%d\n", theme);
  return theme;
}

}  // namespace kuvo::app
