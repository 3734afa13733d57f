/*
 * Keys each video's stored keyframe path by a SHA-256 over the media file's size, head and tail,
 * and loads, saves or removes the matching JSON file in the user data folder. LoadStoredPath and
 * SaveStoredPath hash the media file on every call through StoredPathFile. The ...File variants
 * take a name already found that way. Writing goes through SafeOutput in the order open, write,
 * commit, so the old file stays until the new one is complete.
 */
#include "app/view_path_store.h"

#include <openssl/evp.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "keyframes/path_json.h"
#include "platform/file_descriptor.h"
#include "platform/folders.h"
#include "platform/safe_output.h"

namespace kuvo::app {

namespace {

// One mebibyte, the length sampled at each end of the file.
constexpr off_t kSampleBytes = 1 << 20;

// Fills the whole vector from offset with pread, retrying on EINTR. It gives false on a read error
// or when pread returns 0 before the vector is full.
bool ReadAt(int fd, off_t offset, std::vector<unsigned char>* bytes) {
  size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t got = pread(fd, bytes->data() + done, bytes->size() - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

std::string MediaContentKey(const std::string& mediaFile, std::string* error) {
  const FileDescriptor file(open(mediaFile.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!file.ok() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = mediaFile + ": " + (!file.ok() ? std::strerror(errno) : "not a file");
    return {};
  }
  const off_t size = st.st_size;
  // A file under 1 MiB gives head and tail that each hold the whole file, so its bytes are hashed
  // twice. A 5 MiB file gives two separate samples, at 0 and at 4 MiB.
  std::vector<unsigned char> head(static_cast<size_t>(std::min(size, kSampleBytes)));
  std::vector<unsigned char> tail(static_cast<size_t>(std::min(size, kSampleBytes)));
  errno = 0;  // a file shorter than its size said leaves it so
  if (!ReadAt(file.get(), 0, &head) || !ReadAt(file.get(), size - static_cast<off_t>(tail.size()), &tail)) {
    *error = mediaFile + ": " + (errno ? std::strerror(errno) : "the file ended early");
    return {};
  }
  // The context is freed by unique_ptr on every return path.
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  const unsigned long long size64 = static_cast<unsigned long long>(size);
  unsigned char sizeBytes[8];
  // The size goes in as 8 little-endian bytes, so two files with equal samples but different
  // lengths get different keys.
  for (int i = 0; i < 8; ++i) sizeBytes[i] = static_cast<unsigned char>(size64 >> (8 * i));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!md || !EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) || !EVP_DigestUpdate(md.get(), sizeBytes, 8) ||
      !EVP_DigestUpdate(md.get(), head.data(), head.size()) || !EVP_DigestUpdate(md.get(), tail.data(), tail.size()) ||
      !EVP_DigestFinal_ex(md.get(), digest, &length)) {
    *error = "SHA-256 is not available";
    return {};
  }
  std::string hex;
  // Each digest byte becomes two lowercase hex digits, so the 32 bytes of SHA-256 give a
  // 64-character key.
  for (unsigned int i = 0; i < length; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

std::string StoredPathFile(const std::string& mediaFile, std::string* error) {
  const std::string key = MediaContentKey(mediaFile, error);
  if (key.empty()) return {};
  const std::string data = UserDataFolder();
  if (data.empty()) {
    *error = "no private data folder (XDG_DATA_HOME or ~/.local/share) can be had";
    return {};
  }
  const std::string folder = data + "paths";
  if (!EnsureDirectory(folder)) {
    *error = folder + ": " + std::strerror(errno);
    return {};
  }
  return folder + "/" + key + ".json";
}

StoredPathState LoadStoredPath(const std::string& mediaFile, keyframes::ViewPath* path, std::string* error) {
  const std::string file = StoredPathFile(mediaFile, error);
  if (file.empty()) return StoredPathState::kNone;
  return LoadStoredPathFile(file, path, error);
}

StoredPathState LoadStoredPathFile(const std::string& file, keyframes::ViewPath* path, std::string* error) {
  struct stat st {};
  // Only a missing file means nothing stored. Any other stat failure falls through to
  // LoadViewPath, whose failure is reported as kRefused.
  if (stat(file.c_str(), &st) != 0 && errno == ENOENT) return StoredPathState::kNone;
  return keyframes::LoadViewPath(file, path, error) ? StoredPathState::kLoaded : StoredPathState::kRefused;
}

bool WriteViewPathFile(const std::string& file, const keyframes::ViewPath& path, std::string* error) {
  const std::string text = keyframes::WriteViewPath(path);
  SafeOutput out;
  OutputStatus status = out.Open(file);
  // Each step runs only while the status is still kOk, so the first failing status is the one
  // Describe turns into the error text.
  if (status == OutputStatus::kOk && !out.WriteAll(text.data(), text.size())) status = OutputStatus::kWriteFailed;
  if (status == OutputStatus::kOk) status = out.Commit();
  if (status != OutputStatus::kOk) *error = out.Describe(status);
  return status == OutputStatus::kOk;
}

bool SaveStoredPath(const std::string& mediaFile, const keyframes::ViewPath& path, std::string* error) {
  const std::string file = StoredPathFile(mediaFile, error);
  // An empty name already carries its reason in error, set by StoredPathFile.
  return !file.empty() && SaveStoredPathFile(file, path, error);
}

bool SaveStoredPathFile(const std::string& file, const keyframes::ViewPath& path, std::string* error) {
  if (path.keys.empty()) {
    // A path without keys is stored as no file at all. A file that is already gone still counts as
    // success.
    if (unlink(file.c_str()) == 0 || errno == ENOENT) return true;
    *error = file + ": " + std::strerror(errno);
    return false;
  }
  return WriteViewPathFile(file, path, error);
}

}  // namespace kuvo::app
