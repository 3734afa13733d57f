/*
 * Classifies an input path by stat, open and a read of its first 12 bytes, and names the file's
 * kind from those bytes. SniffMediaKind and CheckInputFile both use SniffBytes, so they agree on
 * which files are JPEG or MP4. DescribeInputProblem turns each InputProblem into the English text
 * the command line prints.
 */
#include "calibration/input_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kuvo {

namespace {

// Box types that start an MP4, MOV or 3GP file.
bool IsLeadingBoxType(const unsigned char* t) {
  static const char* const kTypes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot", "uuid", "udta"};
  for (const char* type : kTypes) {
    if (std::memcmp(t, type, 4) == 0) return true;
  }
  return false;
}

// A JPEG needs three bytes and an MP4 eight, so the box type at offsets 4..7 is read in full; a
// failed read (-1) or an empty one (0) passes neither test.
MediaKind SniffBytes(const unsigned char* b, ssize_t n) {
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return MediaKind::kJpeg;
  if (n >= 8 && IsLeadingBoxType(b + 4)) return MediaKind::kMp4;
  return MediaKind::kUnknown;
}

}  // namespace

MediaKind SniffMediaKind(const char* path) {
  if (!path) return MediaKind::kUnknown;
  // O_NONBLOCK keeps open from waiting on a FIFO or a device; only regular files are then read,
  // and for anything else n stays 0 and the answer is kUnknown.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return MediaKind::kUnknown;
  unsigned char head[12] = {};
  struct stat st {};
  ssize_t n = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    do {
      // Retried while a signal interrupts the read (EINTR).
      n = pread(fd, head, sizeof head, 0);
    } while (n < 0 && errno == EINTR);
  }
  close(fd);
  return SniffBytes(head, n);
}

InputProblem CheckInputFile(const char* path, int* errnoOut) {
  if (errnoOut) *errnoOut = 0;
  struct stat st {};
  // A null or empty path is reported as kMissing with ENOENT, since stat is never called for it.
  if (!path || !*path || stat(path, &st) != 0) {
    if (errnoOut) *errnoOut = path && *path ? errno : ENOENT;
    // ENOENT and ENOTDIR (a path component that is not a folder) count as missing; other stat
    // errors, such as EACCES, count as unreadable.
    return path && *path && errno != ENOENT && errno != ENOTDIR ? InputProblem::kUnreadable
                                                                 : InputProblem::kMissing;
  }
  if (S_ISDIR(st.st_mode)) return InputProblem::kFolder;
  if (!S_ISREG(st.st_mode)) return InputProblem::kNotAFile;
  // Opening tells the truth about permissions (root, ACLs) where access() may not.
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errnoOut) *errnoOut = errno;
    return InputProblem::kUnreadable;
  }
  unsigned char head[12] = {};
  ssize_t n;
  do {
    n = pread(fd, head, sizeof head, 0);
  } while (n < 0 && errno == EINTR);
  // Saved before close, which may overwrite errno.
  const int readError = errno;
  close(fd);
  if (n < 0) {
    if (errnoOut) *errnoOut = readError;
    return InputProblem::kUnreadable;
  }
  if (n == 0) return InputProblem::kEmpty;
  // A file of only 3 to 7 bytes can still pass as a JPEG, never as an MP4.
  return SniffBytes(head, n) == MediaKind::kUnknown ? InputProblem::kOtherKind : InputProblem::kNone;
}

const char* DescribeInputProblem(InputProblem problem) {
  switch (problem) {
    case InputProblem::kNone: return "usable";
    case InputProblem::kMissing: return "no such file";
    case InputProblem::kFolder: return "is a folder, not a file";
    case InputProblem::kUnreadable: return "cannot be read";
    case InputProblem::kNotAFile: return "is a device, a pipe or a socket, not a file";
    case InputProblem::kEmpty: return "is empty";
    case InputProblem::kOtherKind: return "is neither an MP4/MOV video nor a JPEG photo";
  }
  // Reached only for a value outside the enumerators.
  return "cannot be used";
}

}  // namespace kuvo
