/*
 * Test doubles for the MP4 writer. MemoryOutput keeps written bytes as pieces keyed by their start
 * offset, so a writer that seeks back to patch size fields, and later reads them, sees one
 * consistent file. Writes of at least a set size are only counted, not stored. WalkBoxes parses a
 * byte range into a flat list of BoxInfo records whose paths join parent and child types with
 * slashes. ChildTypes and FindBox look boxes up in that list by path string, plus an index among
 * boxes that share a path.
 */
#include "tests/mp4/mp4_test_support.h"

#include <algorithm>
#include <cstring>

#include "mp4/box_header.h"
#include "mp4/mp4_results.h"

namespace kuvo::test {

int MemoryOutput::Write(const void* data, size_t size) {
  // Writes of m_dropAtLeast bytes or more skip this block and only advance position and size, so
  // Get later reports those bytes as missing.
  if (size < m_dropAtLeast) {
    const auto* b = static_cast<const uint8_t*>(data);
    // Overwrites of kept bytes (the patched size fields) replace them.
    for (auto it = m_pieces.begin(); it != m_pieces.end(); ++it) {
      // An overwrite lying wholly inside one kept piece is copied in place instead of adding a
      // piece. For example, a 4-byte size patched at offset 24 lands inside the 8-byte header
      // piece stored at 24.
      if (it->first <= m_position && m_position + size <= it->first + it->second.size()) {
        std::memcpy(it->second.data() + (m_position - it->first), b, size);
        m_position += size;
        m_size = std::max(m_size, m_position);
        return kMp4Ok;
      }
    }
    // Otherwise a new piece starts here, and a piece that already starts at this same offset is
    // replaced.
    m_pieces[m_position].assign(b, b + size);
  }
  m_position += size;
  m_size = std::max(m_size, m_position);
  return kMp4Ok;
}

int MemoryOutput::Read(void* data, size_t size) {
  std::vector<uint8_t> bytes;
  if (!Get(m_position, size, &bytes)) return kMp4ReadFailed;
  std::memcpy(data, bytes.data(), size);
  m_position += size;
  return kMp4Ok;
}

int MemoryOutput::Seek(int64_t offset, int origin) {
  // Origin 0 counts from the start, 1 from the current position, and anything else from the end.
  // Seeking past the end is allowed; only a later write grows m_size.
  const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(m_position) : int64_t(m_size);
  if (base + offset < 0) return kMp4SeekFailed;
  m_position = uint64_t(base + offset);
  return kMp4Ok;
}

bool MemoryOutput::Get(uint64_t offset, size_t size, std::vector<uint8_t>* out) const {
  // Pieces are visited in offset order, so where two pieces overlap, the bytes of the one starting
  // later are returned. An empty range returns true.
  out->assign(size, 0);
  std::vector<bool> have(size, false);
  for (const auto& [at, piece] : m_pieces) {
    const uint64_t begin = std::max(at, offset);
    const uint64_t end = std::min(at + piece.size(), offset + size);
    for (uint64_t i = begin; i < end; ++i) {
      (*out)[i - offset] = piece[i - at];
      have[i - offset] = true;
    }
  }
  return std::all_of(have.begin(), have.end(), [](bool b) { return b; });
}

std::vector<uint8_t> MemoryOutput::All() const {
  std::vector<uint8_t> bytes;
  // The result of Get is ignored, so dropped bytes come back as zeros.
  Get(0, m_size, &bytes);
  return bytes;
}

namespace {

bool IsContainer(const std::string& type) {
  static const char* const kContainers[] = {"moov", "trak", "mdia", "minf", "dinf", "stbl", "udta", "edts"};
  return std::any_of(std::begin(kContainers), std::end(kContainers), [&](const char* c) { return type == c; });
}

void Walk(const std::vector<uint8_t>& bytes, uint64_t base, size_t begin, size_t end, const std::string& parent,
          std::vector<BoxInfo>* out) {
  size_t at = begin;
  while (at + 8 <= end) {
    Mp4BoxHeader h;
    // The walk stops at the first header that does not parse inside [at, end), so trailing bytes
    // too short for a box end it silently.
    if (ParseBoxHeader(bytes.data() + at, end - at, end - at, BoxHeaderRule::kPlain, &h) != BoxHeaderStatus::kOk) {
      return;
    }
    const std::string type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    const std::string path = parent.empty() ? type : parent + "/" + type;
    // Offsets are base + at, so a walk of a slice, such as moov alone, reports file offsets.
    out->push_back({path, base + at, h.size, h.headerSize});
    if (IsContainer(type)) Walk(bytes, base, at + h.headerSize, at + h.size, path, out);
    // stsd holds its entries after version, flags and a count.
    if (type == "stsd") Walk(bytes, base, at + 16, at + h.size, path, out);
    if (type == "avc1" || type == "mp4a") {
      // Sample entries carry fixed fields before their child boxes: 78 bytes for avc1 and 28 for
      // mp4a after the header, where avcC and esds begin.
      Walk(bytes, base, at + h.headerSize + (type == "avc1" ? 78 : 28), at + h.size, path, out);
    }
    at += h.size;
  }
}

}  // namespace

std::vector<BoxInfo> WalkBoxes(const std::vector<uint8_t>& bytes, uint64_t base) {
  std::vector<BoxInfo> boxes;
  Walk(bytes, base, 0, bytes.size(), "", &boxes);
  return boxes;
}

std::vector<std::string> ChildTypes(const std::vector<BoxInfo>& boxes, const std::string& parent) {
  std::vector<std::string> types;
  for (const auto& b : boxes) {
    const size_t slash = b.path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "" : b.path.substr(0, slash);
    // Matching is by path string only, so the children of two trak boxes come back as one list in
    // walk order. Each returned value is the last path component.
    if (dir == parent) types.push_back(b.path.substr(slash == std::string::npos ? 0 : slash + 1));
  }
  return types;
}

const BoxInfo* FindBox(const std::vector<BoxInfo>& boxes, const std::string& path, int nth) {
  for (const auto& b : boxes) {
    // nth counts down only on matches, so nth 1 returns the second box with this exact path. The
    // result is nullptr when there are fewer.
    if (b.path == path && nth-- == 0) return &b;
  }
  return nullptr;
}

}  // namespace kuvo::test
