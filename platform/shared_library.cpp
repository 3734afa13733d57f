/*
 * Wraps one dlopen handle: Load first tries the path FindProgramPart gives for the bare name, then
 * the bare name through the system's search, and both attempts go through LoadPath, which unloads
 * any earlier handle before opening. A failed load therefore leaves nothing loaded. Moves hand the
 * handle over and null it in the source, so only one object closes it. keep_ is checked by the
 * destructor and by move-assignment only.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <utility>

#include "platform/folders.h"

namespace kuvo {

SharedLibrary::~SharedLibrary() {
  // A kept library stays mapped; an explicit Unload still closes it.
  if (!keep_) Unload();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      keep_(other.keep_),
      error_(std::move(other.error_)),
      path_(std::move(other.path_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    if (!keep_) Unload();
    handle_ = std::exchange(other.handle_, nullptr);
    keep_ = other.keep_;
    error_ = std::move(other.error_);
    path_ = std::move(other.path_);
  }
  return *this;
}

bool SharedLibrary::LoadPath(const std::string& path) {
  Unload();
  // Clears any earlier error so the dlerror after a failed dlopen reports this call.
  dlerror();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error_ = why ? why : ("cannot load " + path);
    return false;
  }
  path_ = path;
  error_.clear();
  return true;
}

bool SharedLibrary::Load(const std::string& file_name) {
  // The program's own folders first, as the user expects a library shipped
  // with the program to win over a system copy.
  const std::string own = FindProgramPart(file_name);
  if (!own.empty() && LoadPath(own)) return true;
  if (LoadPath(file_name)) return true;
  // error_ holds the reason from the system search; a failure in the program's folders is
  // overwritten.
  error_ = file_name + ": " + error_;
  return false;
}

void SharedLibrary::Unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
}

void* SharedLibrary::Symbol(const char* name) const {
  if (!handle_) return nullptr;
  return dlsym(handle_, name);
}

}  // namespace kuvo
