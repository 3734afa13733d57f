/*
 * Derives the engine's paths from the executable's folder, which carries a trailing slash, by
 * appending fixed names.
 */
#include "platform/program_folders.h"

#include "platform/folders.h"

namespace kuvo {

ProgramFolders GetProgramFolders() {
  ProgramFolders f;
  f.executable = ExecutableFolder();
  f.skin_settings = f.executable + "skinlib.ini";
  f.snapshots = f.executable + "snapshots/";
  f.records = f.executable + "records/";
  return f;
}

}  // namespace kuvo
