#pragma once
// A run-time loaded shared library, looked up in the program's own folders
// first (platform/folders.h: ProgramPartFolders) and then by the system's
// ordinary search. The handle is released when the object goes away unless
// Keep() made it live for the process.
#include <string>

namespace kuvo {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads `file_name` (no folder). On failure, error() says why.
  bool Load(const std::string& file_name);
  // Loads exactly `path` (tests point this at a library they built).
  bool LoadPath(const std::string& path);
  void Unload();
  // Leave the library loaded until the process ends.
  void Keep() { keep_ = true; }

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

  // Address of `name`, or null when the library lacks it.
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  bool keep_ = false;
  std::string error_;
  std::string path_;
};

}  // namespace kuvo
