#include "platform/safe_output.h"

#include "platform/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace kuvo {

namespace {

constexpr std::string_view kPartTag = ".kuvo-part-";
// Room for the tag, the pid and the random part within NAME_MAX.
constexpr size_t kMaxNameKept = 200;

// ---- temporary files the signal handler removes ------------------------
//
// A fixed table the handler can read without locks or allocation. A slot is
// claimed (kWriting), filled, then published (kLive); the handler copies a
// live path and unlinks it only if the slot still holds the same generation.

constexpr int kSlotCount = 64;
enum : int { kFree = 0, kWriting = 1, kLive = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<unsigned> generation{0};
  char path[PATH_MAX];
  // A claimed name: its placeholder goes too, if the name still holds it.
  char claimed[PATH_MAX];
  dev_t claimedDevice;
  ino_t claimedInode;
};
Slot gSlots[kSlotCount];

// Removes `path` only while it is the empty placeholder (device, inode)
// put there; a complete output renamed onto the name stays. Signal-safe.
void RemovePlaceholder(const char* path, dev_t device, ino_t inode) {
  struct stat st;
  if (lstat(path, &st) == 0 && st.st_dev == device && st.st_ino == inode && st.st_size == 0) unlink(path);
}

}  // namespace

int RegisterTemporary(const std::string& path, const std::string& claimed, dev_t device, ino_t inode) {
  if (path.size() >= PATH_MAX || claimed.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlotCount; ++i) {
    int expected = kFree;
    if (!gSlots[i].state.compare_exchange_strong(expected, kWriting)) continue;
    std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
    std::memcpy(gSlots[i].claimed, claimed.c_str(), claimed.size() + 1);
    gSlots[i].claimedDevice = device;
    gSlots[i].claimedInode = inode;
    gSlots[i].generation.fetch_add(1);
    gSlots[i].state.store(kLive);
    return i;
  }
  return -1;  // still safe: the next run removes it if we are killed
}

void UnregisterTemporary(int slot) {
  if (slot < 0) return;
  gSlots[slot].state.store(kFree);
}

namespace {

struct sigaction gPrevious[NSIG];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Set by a cleanup that is about to end the process; counts the threads
// between creating a file and registering it. Each side writes its own
// flag before reading the other's, so at least one of them sees the other.
std::atomic<bool> gEnding{false};
std::atomic<int> gOpenWindows{0};

sigset_t CleanupSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kCleanupSignals) sigaddset(&set, sig);
  return set;
}

}  // namespace

TemporaryFileWindow::TemporaryFileWindow() {
  // Blocked here, so the cleanup never runs on a thread inside its window.
  const sigset_t set = CleanupSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, &m_previousMask);
  gOpenWindows.fetch_add(1);
  if (gEnding.load()) {
    gOpenWindows.fetch_sub(1);
    for (;;) pause();  // the cleanup on another thread is ending the process
  }
}

TemporaryFileWindow::~TemporaryFileWindow() {
  gOpenWindows.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}

namespace {

// Waits (signal-safely) for the other threads' windows to close; a thread
// that never comes out is given up on after two seconds, and the next run's
// sweep removes what it made.
void WaitForOpenWindows() {
  const struct timespec step = {0, 1000000};
  for (int i = 0; i < 2000 && gOpenWindows.load() > 0; ++i) nanosleep(&step, nullptr);
}

void RemoveRegisteredTemporaries() {
  char copy[PATH_MAX];
  char claimed[PATH_MAX];
  for (Slot& slot : gSlots) {
    if (slot.state.load() != kLive) continue;
    const unsigned generation = slot.generation.load();
    std::memcpy(copy, slot.path, sizeof copy);
    std::memcpy(claimed, slot.claimed, sizeof claimed);
    const dev_t device = slot.claimedDevice;
    const ino_t inode = slot.claimedInode;
    copy[PATH_MAX - 1] = 0;
    claimed[PATH_MAX - 1] = 0;
    if (slot.state.load() != kLive || slot.generation.load() != generation) continue;
    if (claimed[0]) RemovePlaceholder(claimed, device, inode);
    unlink(copy);
  }
}

void OnCleanupSignal(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const struct sigaction& previous = gPrevious[sig];
  const bool ending = !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_DFL;
  if (ending) {
    gEnding.store(true);
    WaitForOpenWindows();
  }
  RemoveRegisteredTemporaries();
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler == SIG_IGN) {
    // ignored before we came: stays ignored
  } else if (previous.sa_handler == SIG_DFL) {
    // End the way the signal would have ended us, exit status included.
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
  } else {
    previous.sa_handler(sig);
  }
  errno = savedErrno;
}

// ---- small helpers -------------------------------------------------------

unsigned CurrentUmask() {
  static const unsigned mask = [] {
    unsigned value = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
      char line[256];
      while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "Umask:", 6) == 0) {
          value = static_cast<unsigned>(std::strtoul(line + 6, nullptr, 8));
          break;
        }
      }
      std::fclose(f);
    }
    return value;
  }();
  return mask;
}

std::string ErrorText(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);
}

void SplitPath(const std::string& path, std::string* folder, std::string* name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *folder = ".";
    *name = path;
  } else {
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

// The start of a name, cut at a byte that does not continue a UTF-8 sequence.
std::string KeptName(const std::string& name) {
  if (name.size() <= kMaxNameKept) return name;
  size_t cut = kMaxNameKept;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

bool SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  close(fd);
  return ok;
}

// rename() that fails with EEXIST instead of replacing.
int RenameNoReplace(const char* from, const char* to) {
  if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // File systems without the flag: a hard link is just as exclusive.
  if (link(from, to) != 0) return -1;
  unlink(from);
  return 0;
}

}  // namespace

std::string TemporaryTemplate(const std::string& finalPath) {
  std::string folder, name;
  SplitPath(finalPath, &folder, &name);
  return (folder == "/" ? std::string() : folder) + "/." + KeptName(name) + std::string(kPartTag) +
         std::to_string(getpid()) + "-XXXXXX";
}

unsigned NewFileMode(unsigned mode) { return mode & ~CurrentUmask() & 07777; }

// ---- SafeOutput ----------------------------------------------------------

SafeOutput::~SafeOutput() { Discard(); }

OutputStatus SafeOutput::Fail(OutputStatus status, int error) {
  m_errno = error;
  Discard();
  return status;
}

OutputStatus SafeOutput::Open(const std::string& finalPath, const OutputOptions& options) {
  Discard();
  m_finalPath = finalPath;
  m_options = options;
  m_errno = 0;
  std::string folder, name;
  SplitPath(finalPath, &folder, &name);
  if (finalPath.empty()) return Fail(OutputStatus::kCannotCreate, ENOENT);
  if (name.empty() || name == "." || name == "..") return Fail(OutputStatus::kNotAFile, EISDIR);

  struct stat existing {};
  const bool exists = stat(finalPath.c_str(), &existing) == 0;
  struct stat link {};
  const bool nameTaken = lstat(finalPath.c_str(), &link) == 0;  // a dangling link counts
  if (exists) {
    if (!S_ISREG(existing.st_mode)) return Fail(OutputStatus::kNotAFile, S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);
    for (const std::string& input : options.inputs) {
      struct stat in {};
      if (stat(input.c_str(), &in) == 0 && in.st_dev == existing.st_dev && in.st_ino == existing.st_ino) {
        return Fail(OutputStatus::kSameAsInput, EEXIST);
      }
    }
  }
  if (nameTaken && !options.replaceExisting) return Fail(OutputStatus::kExists, EEXIST);

  RemoveOutputLeftovers(folder);
  std::string temp = TemporaryTemplate(finalPath);
  {
    const TemporaryFileWindow window;
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Fail(OutputStatus::kCannotCreate, errno);
    m_fd = fd;
    m_tempPath = temp;
    m_slot = RegisterTemporary(temp, {}, 0, 0);
  }
  // A file that is replaced keeps its permissions; a link that is replaced
  // says nothing about them (its target is not ours to copy).
  const bool keepMode = options.keepReplacedMode && exists && !S_ISLNK(link.st_mode);
  const unsigned mode = keepMode ? (existing.st_mode & 07777) : NewFileMode(options.mode);
  if (fchmod(m_fd, mode) != 0) return Fail(OutputStatus::kCannotCreate, errno);
  return OutputStatus::kOk;
}

FILE* SafeOutput::Stream() {
  if (m_stream || m_fd < 0) return m_stream;
  m_stream = fdopen(m_fd, "wb");
  return m_stream;
}

bool SafeOutput::WriteAll(const void* data, size_t size) {
  if (m_fd < 0) return false;
  if (m_stream) {
    if (std::fwrite(data, 1, size, m_stream) == size) return true;
    m_errno = errno;
    return false;
  }
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(m_fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_errno = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void SafeOutput::CloseQuietly() {
  if (m_stream) std::fclose(m_stream);
  else if (m_fd >= 0) close(m_fd);
  m_stream = nullptr;
  m_fd = -1;
}

OutputStatus SafeOutput::Commit() {
  if (m_tempPath.empty()) return Fail(OutputStatus::kWriteFailed, m_errno ? m_errno : EBADF);
  // A write that failed earlier (full disk) may have left the stream's
  // error flag as its only trace.
  if (m_stream && (std::fflush(m_stream) != 0 || std::ferror(m_stream))) {
    return Fail(OutputStatus::kWriteFailed, errno ? errno : EIO);
  }
  if (m_options.flushToDisk && m_fd >= 0) {
    // A tool that rewrote the file by name (and synced it) leaves our
    // descriptor on the old copy; sync what the name holds now.
    struct stat held {}, named {};
    const bool replaced = fstat(m_fd, &held) == 0 && stat(m_tempPath.c_str(), &named) == 0 &&
                          (held.st_dev != named.st_dev || held.st_ino != named.st_ino);
    int syncFd = m_fd;
    if (replaced) syncFd = ::open(m_tempPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool synced = syncFd >= 0 && (fsync(syncFd) == 0 || errno == EINVAL);
    const int error = errno;
    if (replaced && syncFd >= 0) close(syncFd);
    if (!synced) return Fail(OutputStatus::kWriteFailed, error);
  }
  int closed = 0;
  if (m_stream) closed = std::fclose(m_stream);
  else if (m_fd >= 0) closed = close(m_fd);
  m_stream = nullptr;
  m_fd = -1;
  if (closed != 0 && errno != EINTR) return Fail(OutputStatus::kWriteFailed, errno);

  const int renamed = m_options.replaceExisting ? rename(m_tempPath.c_str(), m_finalPath.c_str())
                                                : RenameNoReplace(m_tempPath.c_str(), m_finalPath.c_str());
  if (renamed != 0) {
    const int error = errno;
    return Fail(error == EEXIST ? OutputStatus::kExists : OutputStatus::kWriteFailed, error);
  }
  UnregisterTemporary(m_slot);
  m_slot = -1;
  m_tempPath.clear();
  if (m_options.flushToDisk) {
    std::string folder, name;
    SplitPath(m_finalPath, &folder, &name);
    SyncFolder(folder);  // the file is complete under its name either way
  }
  return OutputStatus::kOk;
}

void SafeOutput::Discard() {
  CloseQuietly();
  if (!m_tempPath.empty()) unlink(m_tempPath.c_str());
  UnregisterTemporary(m_slot);
  m_slot = -1;
  m_tempPath.clear();
}

std::string SafeOutput::Describe(OutputStatus status) const {
  std::string folder, name;
  SplitPath(m_finalPath, &folder, &name);
  switch (status) {
    case OutputStatus::kOk: return m_finalPath + ": written";
    case OutputStatus::kExists: return m_finalPath + " already exists";
    case OutputStatus::kSameAsInput: return m_finalPath + " is one of the input files; it is not written over";
    case OutputStatus::kNotAFile:
      return m_finalPath + (m_errno == EISDIR ? " is a folder, not a file" : " is not a regular file");
    case OutputStatus::kCannotCreate: return "cannot create a file in " + folder + ": " + ErrorText(m_errno);
    case OutputStatus::kWriteFailed: return "writing " + m_finalPath + " failed: " + ErrorText(m_errno);
  }
  return m_finalPath;
}

// ---- free functions --------------------------------------------------------

OutputStatus WriteFileSafely(const std::string& path, const void* data, size_t size, const OutputOptions& options) {
  SafeOutput out;
  OutputStatus status = out.Open(path, options);
  if (status != OutputStatus::kOk) return status;
  if (!out.WriteAll(data, size)) {
    out.Discard();
    return OutputStatus::kWriteFailed;
  }
  return out.Commit();
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsOutputLeftoverName(std::string_view name) {
  if (name.size() < 2 || name[0] != '.') return false;
  const size_t tag = name.rfind(kPartTag);
  if (tag == std::string_view::npos || tag == 0) return false;
  std::string_view rest = name.substr(tag + kPartTag.size());
  size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits == 0 || digits > 10 || digits + 7 != rest.size() || rest[digits] != '-') return false;
  for (char c : rest.substr(digits + 1)) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

int RemoveOutputLeftovers(const std::string& folder) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  const uid_t me = geteuid();
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!IsOutputLeftoverName(name)) continue;
    const size_t digitsAt = name.rfind(kPartTag) + kPartTag.size();
    const long pid = std::strtol(entry->d_name + digitsAt, nullptr, 10);
    if (pid <= 0 || pid > INT_MAX || pid == getpid()) continue;
    // A process that still runs may be writing it; one we may not signal
    // (EPERM) exists too.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me) continue;
    if (st.st_nlink > 1 && st.st_size == 0) {
      // The marker of a claimed name (OutputNameClaim): the placeholder
      // under that name is the same empty file while nothing replaced it.
      const std::string claimed(name.substr(1, name.rfind(kPartTag) - 1));
      struct stat held {};
      if (fstatat(dirfd(dir), claimed.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0 && held.st_dev == st.st_dev &&
          held.st_ino == st.st_ino && held.st_size == 0) {
        unlinkat(dirfd(dir), claimed.c_str(), 0);
      }
    }
    if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

void InstallOutputCleanupOnSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : kCleanupSignals) {
      struct sigaction action {};
      action.sa_sigaction = &OnCleanupSignal;
      action.sa_flags = SA_SIGINFO | SA_RESTART;
      sigemptyset(&action.sa_mask);
      sigaction(sig, &action, &gPrevious[sig]);
    }
  });
}

}  // namespace kuvo
