#pragma once
// The program's version, set in one place (the project's CMakeLists.txt) and
// printed by every program's --version and written into the package name.
namespace kuvo {

const char* ProgramVersion();

}  // namespace kuvo
