/*
 * Loads the MediaInfo library once and looks up all 28 entry names. It provides a Handle that
 * feeds a file's bytes to MediaInfo's buffer interface and reads stream fields back as UTF-8. All
 * state lives in one function-local Binding. A load that lacks any entry unloads the library and
 * clears the table, so either every entry is set or none is. A Handle works only if its
 * constructor's Bind succeeds, and Open must come before Get. QueryFrameSize combines these into a
 * width and height that are both positive or both zero.
 */
#include "engine/mediainfo_binding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/shared_library.h"
#include "platform/text.h"

namespace kuvo::mediainfo {

namespace {

// MediaInfo's wide interface takes wchar_t strings on this platform.
using NewFn = void* (*)();
using DeleteFn = void (*)(void*);
using BufferInitFn = size_t (*)(void*, uint64_t fileSize, uint64_t fileOffset);
using BufferContinueFn = size_t (*)(void*, uint8_t* buffer, size_t size);
using BufferGoToFn = uint64_t (*)(void*);
using BufferFinalizeFn = size_t (*)(void*);
using CloseFn = void (*)(void*);
using GetFn = const wchar_t* (*)(void*, int kind, size_t stream, const wchar_t* parameter, int info, int search);
using OptionFn = const wchar_t* (*)(void*, const wchar_t* option, const wchar_t* value);

constexpr int kInfoText = 1;
constexpr int kInfoName = 0;

// Resolved in this order; the index into the table follows it.
constexpr std::array<const char*, 28> kEntryNames = {
    "MediaInfo_New", "MediaInfoList_New", "MediaInfo_Delete", "MediaInfoList_Delete",
    "MediaInfo_Open", "MediaInfoList_Open", "MediaInfo_Open_Buffer_Init",
    "MediaInfo_Open_Buffer_Continue", "MediaInfo_Open_Buffer_Continue_GoTo_Get",
    "MediaInfo_Open_Buffer_Finalize", "MediaInfo_Open_NextPacket", "MediaInfo_Close",
    "MediaInfoList_Close", "MediaInfo_Inform", "MediaInfoList_Inform", "MediaInfo_Option",
    "MediaInfoList_Option", "MediaInfo_GetI", "MediaInfoList_GetI", "MediaInfo_Get",
    "MediaInfoList_Get", "MediaInfo_Output_Buffer_Get", "MediaInfo_Output_Buffer_GetI",
    "MediaInfo_State_Get", "MediaInfoList_State_Get", "MediaInfo_Count_Get",
    "MediaInfoList_Count_Get", "MediaInfoList_Count_Get_Files"};

// The values are positions in kEntryNames, so reordering that list would make these indices call
// other functions.
enum Entry {
  kNew = 0,
  kDelete = 2,
  kBufferInit = 6,
  kBufferContinue = 7,
  kBufferGoTo = 8,
  kBufferFinalize = 9,
  kClose = 11,
  kOption = 15,
  kGet = 19
};

// Bit 3 of Open_Buffer_Continue's answer: MediaInfo has read what it needs.
constexpr size_t kBufferFinished = 0x08;
// Each pread reads at most this many bytes into one buffer that is allocated once per Open.
constexpr size_t kBufferChunk = 64 * 1024;

struct Binding {
  SharedLibrary library;
  std::array<void*, 28> entries{};
  std::string file_name = "libmediainfo.so.0";
  // Counts successful binds; a Bind made while the library is loaded returns early and does not
  // raise it.
  int load_count = 0;
  std::string last_error;
};

Binding& State() {
  static Binding binding;
  return binding;
}

template <typename Fn>
Fn EntryAs(Entry e) {
  return reinterpret_cast<Fn>(State().entries[e]);
}

int BindLoaded() {
  Binding& b = State();
  std::string missing;
  for (size_t i = 0; i < kEntryNames.size(); ++i) {
    b.entries[i] = b.library.Symbol(kEntryNames[i]);
    if (!b.entries[i]) missing += (missing.empty() ? "" : ", ") + std::string(kEntryNames[i]);
  }
  // Unloading on any missing entry keeps IsBound false, so a later Bind can try again.
  if (!missing.empty()) {
    b.last_error = b.library.path() + " lacks " + missing;
    b.library.Unload();
    b.entries.fill(nullptr);
    return -1;
  }
  b.library.Keep();
  ++b.load_count;
  b.last_error.clear();
  // Global options: plain characters, one line a field.
  const auto option = EntryAs<OptionFn>(kOption);
  option(nullptr, L"CharSet", L"");
  option(nullptr, L"LineSeparator", L"\n");
  return 1;
}

}  // namespace

int Bind() {
  Binding& b = State();
  // Returns 1 at once while loaded, so the first successful bind fixes the library in use until
  // ResetForTesting.
  if (b.library.loaded()) return 1;
  if (!b.library.Load(b.file_name)) {
    b.last_error = b.library.error();
    return -1;
  }
  return BindLoaded();
}

int BindFrom(const std::string& library_path) {
  Binding& b = State();
  if (b.library.loaded()) return 1;
  if (!b.library.LoadPath(library_path)) {
    b.last_error = b.library.error();
    return -1;
  }
  return BindLoaded();
}

void ResetForTesting(const std::string& file_name) {
  Binding& b = State();
  b.file_name = file_name;
  b.entries.fill(nullptr);
  // Replacing the SharedLibrary drops the loaded state so the next Bind loads anew; load_count and
  // last_error are kept.
  b.library = SharedLibrary();
}

bool IsBound() { return State().library.loaded(); }
int LoadCount() { return State().load_count; }
const std::string& LastError() { return State().last_error; }

Handle::Handle() {
  // handle_ stays null when binding fails; Open then returns false, Get returns its fixed message,
  // and Close and the destructor do nothing.
  if (Bind() == 1) handle_ = EntryAs<NewFn>(kNew)();
}

Handle::~Handle() {
  // Closes and deletes only while the library is still loaded, since both calls go through its
  // entry pointers.
  if (handle_ && IsBound()) {
    EntryAs<CloseFn>(kClose)(handle_);
    EntryAs<DeleteFn>(kDelete)(handle_);
  }
}

// MediaInfo's own file opening turns the wide name back into bytes through
// the C library's locale, which fails for names outside ASCII under the C
// locale. We open the file ourselves and hand MediaInfo its bytes, seeking
// where it asks: any name the system can open works, in any locale.
bool Handle::Open(const std::string& path) {
  if (!handle_) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  std::vector<uint8_t> chunk(kBufferChunk);
  // MediaInfo is told the whole file size first, then fed the bytes from offset 0.
  EntryAs<BufferInitFn>(kBufferInit)(handle_, size, 0);
  uint64_t position = 0;
  for (;;) {
    const ssize_t n = pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(position));
    // A read interrupted by a signal is retried. End of file or any other error ends the feeding,
    // and Finalize still runs.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    position += static_cast<uint64_t>(n);
    const size_t status = EntryAs<BufferContinueFn>(kBufferContinue)(handle_, chunk.data(), static_cast<size_t>(n));
    if (status & kBufferFinished) break;
    // After each chunk MediaInfo may ask for a seek. An answer with all bits set means reading
    // goes on in order, and a target at or past the end stops the loop. Otherwise reading resumes
    // at the target, and Init is called again with that offset so MediaInfo knows where the next
    // bytes come from.
    const uint64_t jump = EntryAs<BufferGoToFn>(kBufferGoTo)(handle_);
    if (jump != static_cast<uint64_t>(-1)) {
      if (jump >= size) break;
      position = jump;
      EntryAs<BufferInitFn>(kBufferInit)(handle_, size, position);
    }
  }
  ::close(fd);
  EntryAs<BufferFinalizeFn>(kBufferFinalize)(handle_);
  return true;  // as MediaInfo_Open: the file could be read
}

void Handle::Close() {
  if (handle_) EntryAs<CloseFn>(kClose)(handle_);
}

std::string Handle::Get(StreamKind kind, const std::string& parameter) {
  if (!handle_) return "Unable to load MediaInfo.dll";
  // Only the first stream of the given kind is asked (stream index 0).
  const wchar_t* text = EntryAs<GetFn>(kGet)(handle_, kind, 0, Utf8ToWide(parameter).c_str(), kInfoText, kInfoName);
  return text ? WideToUtf8(text) : std::string();
}

void QueryFrameSize(const std::string& path, StreamKind kind, int* width, int* height) {
  Handle handle;
  int w = 0, h = 0;
  if (handle.Open(path)) {
    // atoi gives 0 for empty or non-numeric text, so a missing field reads as 0.
    w = std::atoi(handle.Get(kind, "Width").c_str());
    h = std::atoi(handle.Get(kind, "Height").c_str());
    handle.Close();
  }
  if (width) *width = w;
  if (height) *height = h;
}

int QueryFrameSize(const std::string& path, bool image, int* width, int* height) {
  int w = 0, h = 0;
  QueryFrameSize(path, image ? kStreamImage : kStreamVideo, &w, &h);
  // One non-positive side zeroes both: a width of 1920 with a height of 0 gives 0 and 0, and the
  // function returns -1.
  if (w <= 0 || h <= 0) w = h = 0;
  if (width) *width = w;
  if (height) *height = h;
  return (w > 0 && h > 0) ? 0 : -1;
}

}  // namespace kuvo::mediainfo
