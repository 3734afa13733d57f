/*
 * Saves lattice maps as files in a per-user folder and reads them back on later runs. The key
 * bytes (program version, format revision, source size, rotation and the raw camera record) are
 * hashed into the file name and are also stored whole in the entry. An entry holds a magic tag,
 * the key bytes, the payload size, the payload checksum, and then the payload: four sizes followed
 * by the luma and chroma planes. Loading checks the file, the header, the key and the checksum,
 * then decodes with Reader and GetPlane and accepts only maps that pass MapsAreSound. Storing
 * checks the maps first, writes the entry through WriteFileSafely, then trims the folder; the
 * enabled flag and the folder are state shared by the whole process.
 */
#include "stitch/lattice_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <vector>

#include "platform/file_descriptor.h"
#include "platform/folders.h"
#include "platform/safe_output.h"

#ifndef KUVO_VERSION
// Builds without a version all share this string, so their entries match one another's keys.
#define KUVO_VERSION "dev"
#endif

namespace kuvo::stitch {
namespace {

// Bumped whenever the builders or the layout below change what an entry
// holds; together with the program's version it is part of every key.
constexpr uint32_t kFormatRevision = 1;
// Any file whose first 8 bytes differ from these is rejected before its key is read.
constexpr char kMagic[8] = {'K', 'U', 'V', 'O', 'L', 'A', 'T', '\n'};
constexpr char kSuffix[] = ".lattice";
// Larger entries are not maps this program writes (4K maps take ~5 MB).
constexpr uint64_t kMaxEntryBytes = 64ull << 20;

// Written only by SetLatticeCacheEnabled; while it stays -1, the environment is read again on
// every call.
std::atomic<int> g_enabled{-1};  // -1: follow the environment
// Guards g_folder and g_folderSet; an empty g_folder behaves the same as an unset one.
std::mutex g_folderMutex;
std::string g_folder;
bool g_folderSet = false;

// 64-bit FNV-1a over 8-byte words: fast enough to check a few megabytes on
// every use, and any damaged byte changes it.
uint64_t Checksum(const uint8_t* data, size_t size, uint64_t hash = 0xcbf29ce484222325ull) {
  // Each step xors in one word, multiplies by the prime, then folds the high bits down. Words are
  // read in host byte order, so the value is only comparable on the same kind of machine.
  constexpr uint64_t kPrime = 0x100000001b3ull;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    hash = (hash ^ word) * kPrime;
    hash ^= hash >> 29;
  }
  // Any tail shorter than a word is mixed in byte by byte: 13 bytes give one word step, then 5
  // byte steps.
  for (; i < size; ++i) hash = (hash ^ data[i]) * kPrime;
  return hash ^ (hash >> 32);
}

// What decides the maps, byte for byte.
std::vector<uint8_t> KeyBytes(const LatticeKey& key) {
  std::vector<uint8_t> bytes;
  auto put = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  // sizeof includes the terminating NUL, so a version string that is a prefix of another still
  // gives different bytes.
  const char version[] = KUVO_VERSION;
  put(version, sizeof version);
  put(&kFormatRevision, sizeof kFormatRevision);
  const int32_t sizes[3] = {key.sourceWidth, key.sourceHeight, key.rotation};
  put(sizes, sizeof sizes);
  // Copies the record's raw bytes, so callers must check that para is non-null first; both public
  // callers do.
  put(key.para, sizeof *key.para);
  return bytes;
}

// Appends values in their in-memory form, so an entry can only be read back by code with the same
// layout and byte order.
class Writer {
 public:
  template <typename T>
  void Put(const T& value) {
    const auto* b = reinterpret_cast<const uint8_t*>(&value);
    bytes_.insert(bytes_.end(), b, b + sizeof value);
  }
  template <typename T>
  void PutVector(const std::vector<T>& values) {
    // The uint64 count comes first; Reader::GetVector relies on this to size the vector.
    Put(static_cast<uint64_t>(values.size()));
    if (values.empty()) return;
    const auto* b = reinterpret_cast<const uint8_t*>(values.data());
    bytes_.insert(bytes_.end(), b, b + values.size() * sizeof(T));
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), left_(size) {}
  template <typename T>
  bool Get(T* value) {
    // A failed read leaves the position unchanged.
    if (left_ < sizeof(T)) return false;
    std::memcpy(value, data_, sizeof(T));
    data_ += sizeof(T);
    left_ -= sizeof(T);
    return true;
  }
  template <typename T>
  bool GetVector(std::vector<T>* values) {
    uint64_t count = 0;
    // Dividing instead of multiplying keeps a huge stored count from overflowing count *
    // sizeof(T). For example, 2^62 floats is refused because it is far above left_ / 4.
    if (!Get(&count) || count > left_ / sizeof(T)) return false;
    values->resize(count);
    // An empty vector's data() may be null, which memcpy may not be given even for zero bytes.
    if (count != 0) std::memcpy(values->data(), data_, count * sizeof(T));
    data_ += count * sizeof(T);
    left_ -= count * sizeof(T);
    return true;
  }
  bool AtEnd() const { return left_ == 0; }
  size_t left() const { return left_; }
  const uint8_t* here() const { return data_; }

 private:
  const uint8_t* data_;
  size_t left_;
};

// The field order here must match GetPlane exactly; any change also needs kFormatRevision bumped.
void PutPlane(Writer& w, const LatticePlane& plane) {
  w.Put(int32_t{plane.width});
  w.Put(int32_t{plane.height});
  for (const LatticeLens& lens : plane.lenses) {
    w.Put(int32_t{lens.columns});
    w.Put(int32_t{lens.rows});
    w.PutVector(lens.x);
    w.PutVector(lens.y);
    w.PutVector(lens.exactCell);
    w.PutVector(lens.exactX);
    w.PutVector(lens.exactY);
    const float bounds[4] = {lens.loX, lens.hiX, lens.loY, lens.hiY};
    w.Put(bounds);
  }
  w.PutVector(plane.runs);
  w.PutVector(plane.rowRuns);
  w.PutVector(plane.weights);
}

// No sizes are checked here, and a failure can leave a lens half filled. The caller throws the
// plane away unless PlaneIsSound accepts it.
bool GetPlane(Reader& r, LatticePlane* plane) {
  int32_t size[2];
  if (!r.Get(&size)) return false;
  plane->width = size[0];
  plane->height = size[1];
  for (LatticeLens& lens : plane->lenses) {
    int32_t grid[2];
    float bounds[4];
    if (!r.Get(&grid) || !r.GetVector(&lens.x) || !r.GetVector(&lens.y) || !r.GetVector(&lens.exactCell) ||
        !r.GetVector(&lens.exactX) || !r.GetVector(&lens.exactY) || !r.Get(&bounds))
      return false;
    lens.columns = grid[0];
    lens.rows = grid[1];
    lens.loX = bounds[0];
    lens.hiX = bounds[1];
    lens.loY = bounds[2];
    lens.hiY = bounds[3];
  }
  return r.GetVector(&plane->runs) && r.GetVector(&plane->rowRuns) && r.GetVector(&plane->weights);
}

bool AllFinite(const std::vector<float>& values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// Everything the remap kernel indexes with stays inside what it indexes,
// and every position it clamps lands inside the source plane.
bool PlaneIsSound(const LatticePlane& plane, int sourceWidth, int sourceHeight) {
  // 0xFFFE is the largest plane width or height accepted.
  if (plane.width <= 0 || plane.height <= 0 || plane.width > 0xFFFE || plane.height > 0xFFFE) return false;
  for (const LatticeLens& lens : plane.lenses) {
    // The lattice shape must follow from the plane size: for example, width 3840 gives 3840 / 8 +
    // 2 = 482 columns.
    if (lens.columns != plane.width / kLatticeStep + 2 || lens.rows != plane.height / kLatticeStep + 2) return false;
    const size_t nodes = static_cast<size_t>(lens.columns) * lens.rows;
    if (lens.x.size() != nodes || lens.y.size() != nodes || lens.exactCell.size() != nodes) return false;
    if (lens.exactX.size() != lens.exactY.size() || !AllFinite(lens.x) || !AllFinite(lens.y) ||
        !AllFinite(lens.exactX) || !AllFinite(lens.exactY))
      return false;
    constexpr size_t kCell = kLatticeStep * kLatticeStep;
    for (int32_t cell : lens.exactCell)
      if (cell < -1 || (cell >= 0 && static_cast<size_t>(cell) + kCell > lens.exactX.size())) return false;
    // For example, a 3840-sample-wide plane gives maxX = 3839 * 128. hiX must stay strictly below
    // it, so the bilinear read's second sample is still inside the plane.
    const float maxX = static_cast<float>(sourceWidth - 1) * kLatticeScale;
    const float maxY = static_cast<float>(sourceHeight - 1) * kLatticeScale;
    if (!(lens.loX >= 0 && lens.loX <= lens.hiX && lens.hiX < maxX && lens.loY >= 0 && lens.loY <= lens.hiY &&
          lens.hiY < maxY))
      return false;
  }
  // height > 0 has already been checked, so rowRuns has at least two entries and front() and
  // back() are valid. Sorted offsets make every row's range of runs valid.
  if (plane.rowRuns.size() != static_cast<size_t>(plane.height) + 1 || plane.rowRuns.front() != 0 ||
      plane.rowRuns.back() != plane.runs.size() || !std::is_sorted(plane.rowRuns.begin(), plane.rowRuns.end()))
    return false;
  for (const LatticeRun& run : plane.runs) {
    if (run.x0 < 0 || run.x0 > run.x1 || run.x1 > plane.width || (run.lens != 0 && run.lens != 1)) return false;
    if (run.weights < -1) return false;
    // A weighted run needs one weight for each of its x1 - x0 samples.
    if (run.weights >= 0 && static_cast<size_t>(run.weights) + (run.x1 - run.x0) > plane.weights.size()) return false;
  }
  return true;
}

bool MapsAreSound(const LatticeMaps& maps, const LatticeKey& key) {
  // The chroma planes are checked against the half-size source, rounded up.
  return maps.sourceWidth == key.sourceWidth && maps.sourceHeight == key.sourceHeight &&
         maps.width == maps.luma.width && maps.height == maps.luma.height &&
         PlaneIsSound(maps.luma, key.sourceWidth, key.sourceHeight) &&
         PlaneIsSound(maps.chroma, (key.sourceWidth + 1) / 2, (key.sourceHeight + 1) / 2);
}

// Retries on EINTR; a read that returns 0 before size bytes have arrived counts as failure.
bool ReadAll(int fd, uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Drops the least recently used entries until the folder fits the bound.
void Trim(const std::string& folder) {
  // Only regular files named "<something>.lattice" are counted; lstat keeps links from being
  // followed or counted. folder must end in '/' because the path is built by plain concatenation.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  struct Entry {
    std::string path;
    timespec used;
    uint64_t size;
  };
  std::vector<Entry> entries;
  uint64_t total = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    const bool entry = name.size() > sizeof kSuffix - 1 &&
                       !name.compare(name.size() - (sizeof kSuffix - 1), std::string::npos, kSuffix);
    if (!entry) continue;
    struct stat st;
    const std::string path = folder + name;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    entries.push_back({path, st.st_mtim, static_cast<uint64_t>(st.st_size)});
    total += static_cast<uint64_t>(st.st_size);
  }
  ::closedir(dir);
  // Sorts oldest modification time first; LoadCachedLattice resets that time on each use.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec : a.used.tv_nsec < b.used.tv_nsec;
  });
  for (const Entry& e : entries) {
    if (total <= kLatticeCacheLimit) break;
    // A failed unlink leaves total unchanged, so deletion moves on to the next oldest entry.
    if (::unlink(e.path.c_str()) == 0) total -= e.size;
  }
}

}  // namespace

void SetLatticeCacheEnabled(bool enabled) { g_enabled = enabled ? 1 : 0; }

bool LatticeCacheEnabled() {
  const int enabled = g_enabled;
  if (enabled >= 0) return enabled == 1;
  const char* off = std::getenv("KUVO_NO_MAP_CACHE");
  // Enabled when the variable is unset, empty or exactly "0".
  return !off || !*off || !std::strcmp(off, "0");
}

void SetLatticeCacheFolder(const std::string& folder) {
  const std::lock_guard<std::mutex> lock(g_folderMutex);
  // A trailing '/' is added so that folder + name forms a path; an empty folder stays empty.
  g_folder = folder.empty() || folder.back() == '/' ? folder : folder + '/';
  g_folderSet = true;
}

std::string LatticeCacheFolder() {
  std::string folder;
  {
    const std::lock_guard<std::mutex> lock(g_folderMutex);
    if (g_folderSet) folder = g_folder;
  }
  if (folder.empty()) {
    const std::string base = UserCacheFolder();
    if (base.empty()) return {};
    folder = base + "maps/";
  }
  // The folder itself must be ours and private: a link planted in its
  // place would send the entries (and the trimming) elsewhere.
  if (!EnsureDirectory(folder) || !IsPrivateDirectory(folder)) return {};
  return folder;
}

// Empty when there is no usable folder or no camera record.
std::string LatticeCachePath(const LatticeKey& key) {
  const std::string folder = LatticeCacheFolder();
  if (folder.empty() || !key.para) return {};
  const std::vector<uint8_t> bytes = KeyBytes(key);
  char name[32];
  // The name is 16 hex digits of the key's hash. Two keys with the same hash are still told apart,
  // because the load compares the stored key bytes in full.
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Checksum(bytes.data(), bytes.size())));
  return folder + name + kSuffix;
}

bool LoadCachedLattice(const LatticeKey& key, LatticeMaps* maps) {
  if (!maps || !key.para || !LatticeCacheEnabled()) return false;
  const std::string path = LatticeCachePath(key);
  if (path.empty()) return false;
  // O_NOFOLLOW refuses a link at the entry's name, and O_NONBLOCK keeps a FIFO planted there from
  // blocking the open. fstat then checks the file that was actually opened.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st;
  if (!file.ok() || ::fstat(file.get(), &st) != 0) return false;
  // A link count other than 1 rejects a hard link to some other file; the size bound caps the
  // allocation below.
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 || st.st_size <= 0 ||
      static_cast<uint64_t>(st.st_size) > kMaxEntryBytes)
    return false;
  try {
    std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
    if (!ReadAll(file.get(), data.data(), data.size())) return false;
    Reader header(data.data(), data.size());
    char magic[8];
    std::vector<uint8_t> storedKey;
    uint64_t payloadSize = 0, payloadChecksum = 0;
    if (!header.Get(&magic) || std::memcmp(magic, kMagic, sizeof magic) || !header.GetVector(&storedKey) ||
        !header.Get(&payloadSize) || !header.Get(&payloadChecksum))
      return false;
    // Matching file names are not trusted: the stored key must equal this key byte for byte.
    if (storedKey != KeyBytes(key)) return false;
    // The payload must be exactly the rest of the file.
    if (payloadSize != header.left()) return false;
    const uint8_t* payload = header.here();
    if (Checksum(payload, payloadSize) != payloadChecksum) return false;

    LatticeMaps loaded;
    Reader r(payload, payloadSize);
    int32_t sizes[4];
    // AtEnd rejects trailing bytes after the two planes.
    if (!r.Get(&sizes) || !GetPlane(r, &loaded.luma) || !GetPlane(r, &loaded.chroma) || !r.AtEnd()) return false;
    loaded.sourceWidth = sizes[0];
    loaded.sourceHeight = sizes[1];
    loaded.width = sizes[2];
    loaded.height = sizes[3];
    if (!MapsAreSound(loaded, key)) return false;
    *maps = std::move(loaded);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The entry's time is its last use: the bound drops the oldest first.
  ::futimens(file.get(), nullptr);
  return true;
}

void StoreCachedLattice(const LatticeKey& key, const LatticeMaps& maps) {
  // Maps are checked before writing with the same test a load applies, so unsound maps are never
  // stored.
  if (!key.para || !LatticeCacheEnabled() || !MapsAreSound(maps, key)) return;
  const std::string path = LatticeCachePath(key);
  if (path.empty()) return;
  try {
    Writer payload;
    const int32_t sizes[4] = {maps.sourceWidth, maps.sourceHeight, maps.width, maps.height};
    payload.Put(sizes);
    PutPlane(payload, maps.luma);
    PutPlane(payload, maps.chroma);
    Writer entry;
    entry.Put(kMagic);
    entry.PutVector(KeyBytes(key));
    // The header order must match the reads in LoadCachedLattice.
    entry.Put(static_cast<uint64_t>(payload.bytes().size()));
    entry.Put(Checksum(payload.bytes().data(), payload.bytes().size()));
    std::vector<uint8_t>& bytes = entry.bytes();
    bytes.insert(bytes.end(), payload.bytes().begin(), payload.bytes().end());

    // A cache entry is checked on every read, so it needs no flush to disk;
    // the private temporary file and the rename still keep readers from
    // ever seeing half an entry.
    OutputOptions options;
    options.flushToDisk = false;
    options.mode = 0600;
    options.keepReplacedMode = false;
    if (WriteFileSafely(path, bytes.data(), bytes.size(), options) != OutputStatus::kOk) return;
    // The folder keeps its trailing '/', which Trim needs to build paths.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    Trim(folder);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace kuvo::stitch
