#include "mp4/box_insert.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "mp4/box_header.h"
#include "mp4/container_result.h"
#include "mp4/input_file.h"

namespace kuvo {

namespace {

using Bytes = std::vector<uint8_t>;

// A "moov" larger than this is not a real file's.
constexpr uint64_t kMaxMoovSize = 256u << 20;
constexpr int kMaxDepth = 8;

struct TopBox {
  uint64_t position = 0;
  uint64_t size = 0;
  uint32_t type = 0;
};

// A box of the "moov" tree. Containers on the way to the chunk offsets and
// the handler are opened; every other box is kept as its raw bytes.
struct Node {
  uint32_t type = 0;
  Bytes raw;  // the whole box, for leaves
  std::vector<Node> children;
  bool container = false;
};

bool IsOpenedContainer(uint32_t type) {
  return type == FourCC("moov") || type == FourCC("trak") || type == FourCC("mdia") ||
         type == FourCC("minf") || type == FourCC("stbl");
}

// Parses the children in data[begin, end). False on a malformed size.
bool ParseChildren(const uint8_t* data, size_t begin, size_t end, int depth, std::vector<Node>* out) {
  size_t position = begin;
  while (position < end) {
    Mp4BoxHeader box;
    if (ParseBoxHeader(data + position, end - position, end - position, BoxHeaderRule::kSizeZeroToEnd,
                       &box) != BoxHeaderStatus::kOk) {
      return false;
    }
    const uint64_t size = box.size;
    const uint32_t type = box.type;
    const size_t header = box.headerSize;
    Node node;
    node.type = type;
    if (IsOpenedContainer(type) && header == 8 && depth < kMaxDepth) {
      node.container = true;
      if (!ParseChildren(data, position + 8, position + size, depth + 1, &node.children)) return false;
    } else {
      node.raw.assign(data + position, data + position + size);
    }
    out->push_back(std::move(node));
    position += size;
  }
  return true;
}

uint64_t SizeOf(const Node& node) {
  if (!node.container) return node.raw.size();
  uint64_t size = 8;
  for (const auto& child : node.children) size += SizeOf(child);
  return size;
}

bool Serialize(const Node& node, Bytes* out) {
  if (!node.container) {
    out->insert(out->end(), node.raw.begin(), node.raw.end());
    return true;
  }
  const uint64_t size = SizeOf(node);
  if (size > std::numeric_limits<uint32_t>::max()) return false;
  uint8_t header[8];
  StoreBe32(header, static_cast<uint32_t>(size));
  StoreBe32(header + 4, node.type);
  out->insert(out->end(), header, header + 8);
  for (const auto& child : node.children) {
    if (!Serialize(child, out)) return false;
  }
  return true;
}

Node* FindChild(Node& parent, uint32_t type) {
  for (auto& child : parent.children) {
    if (child.type == type) return &child;
  }
  return nullptr;
}

bool IsVideoTrak(Node& trak) {
  Node* mdia = FindChild(trak, FourCC("mdia"));
  if (!mdia) return false;
  Node* hdlr = FindChild(*mdia, FourCC("hdlr"));
  // size, type, version/flags, pre_defined, handler_type
  return hdlr && hdlr->raw.size() >= 20 && LoadBe32(hdlr->raw.data() + 16) == FourCC("vide");
}

// Adds `delta` to every chunk offset at or behind `from`.
bool MoveChunkOffsets(Node& node, uint64_t from, uint64_t delta) {
  if (node.container) {
    for (auto& child : node.children) {
      if (!MoveChunkOffsets(child, from, delta)) return false;
    }
    return true;
  }
  const bool co64 = node.type == FourCC("co64");
  if (node.type != FourCC("stco") && !co64) return true;
  if (node.raw.size() < 16) return false;
  const uint64_t count = LoadBe32(node.raw.data() + 12);
  const size_t entry = co64 ? 8 : 4;
  if (count > (node.raw.size() - 16) / entry) return false;
  for (uint64_t i = 0; i < count; ++i) {
    uint8_t* p = node.raw.data() + 16 + i * entry;
    if (co64) {
      uint64_t offset = LoadBe64(p);
      if (offset < from) continue;
      offset += delta;
      StoreBe32(p, static_cast<uint32_t>(offset >> 32));
      StoreBe32(p + 4, static_cast<uint32_t>(offset));
    } else {
      uint64_t offset = LoadBe32(p);
      if (offset < from) continue;
      offset += delta;
      if (offset > std::numeric_limits<uint32_t>::max()) return false;
      StoreBe32(p, static_cast<uint32_t>(offset));
    }
  }
  return true;
}

int ListTopLevel(const InputFile& file, std::vector<TopBox>* boxes) {
  uint64_t position = 0;
  while (position < file.Size()) {
    uint8_t header[16];
    const uint64_t room = file.Size() - position;
    if (room < 8 || !file.ReadAt(position, header, std::min<uint64_t>(room, 16))) return kContainerMalformed;
    Mp4BoxHeader box;
    if (ParseBoxHeader(header, std::min<uint64_t>(room, 16), room, BoxHeaderRule::kSizeZeroToEnd, &box) !=
        BoxHeaderStatus::kOk) {
      return kContainerMalformed;
    }
    const uint64_t size = box.size;
    boxes->push_back(TopBox{position, size, box.type});
    position += size;
  }
  return kContainerOk;
}

// Copies [begin, end) of the source into the descriptor.
bool CopyRange(const InputFile& file, uint64_t begin, uint64_t end, int fd) {
  std::vector<uint8_t> buffer(1 << 20);
  while (begin < end) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - begin));
    if (!file.ReadAt(begin, buffer.data(), n)) return false;
    size_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(fd, buffer.data() + done, n - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += static_cast<size_t>(w);
    }
    begin += n;
  }
  return true;
}

bool WriteAll(int fd, const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// Writes head + middle + tail into a temporary file beside `path` and renames
// it over `path`.
int ReplaceFile(const char* path, const InputFile& file, uint64_t cutBegin, uint64_t cutEnd,
                const Bytes& middle) {
  struct stat st {};
  if (::stat(path, &st) != 0) return kContainerCannotOpen;
  std::string temp = std::string(path) + ".kuvo-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return kContainerCannotOpen;
  bool ok = CopyRange(file, 0, cutBegin, fd) && WriteAll(fd, middle) &&
            CopyRange(file, cutEnd, file.Size(), fd);
  ok = ::fchmod(fd, st.st_mode & 07777) == 0 && ok;
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path) != 0) {
    ::unlink(temp.c_str());
    return kContainerCannotOpen;
  }
  return kContainerOk;
}

// Puts the grown "moov" behind the last box and only then retypes the old one
// as "free": until that four-byte write the file holds its old, complete
// "moov" first, which is the one players read, so a crash or a full disk at
// any point leaves a playable file. No media byte moves.
int AppendMoov(const char* path, const TopBox& moovBox, uint64_t fileSize, const Bytes& moov) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return kContainerCannotOpen;
  bool ok = ::pwrite(fd, moov.data(), moov.size(), static_cast<off_t>(fileSize)) ==
            static_cast<ssize_t>(moov.size());
  ok = ok && ::fsync(fd) == 0;
  if (ok) {
    uint8_t freeType[4];
    StoreBe32(freeType, FourCC("free"));
    ok = ::pwrite(fd, freeType, 4, static_cast<off_t>(moovBox.position + 4)) == 4 && ::fsync(fd) == 0;
  }
  if (!ok) {
    // The old "moov" is still in force; drop what was appended.
    if (::ftruncate(fd, static_cast<off_t>(fileSize)) != 0) ok = false;
  }
  ::close(fd);
  return ok ? kContainerOk : kContainerCannotOpen;
}

int InsertIntoMoov(const InputFile& file, const char* path, const TopBox& moovBox, Mp4BoxPlace place, const Node& inserted) {
  if (moovBox.size > kMaxMoovSize) return kContainerOutOfMemory;
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[moovBox.size]);
  if (!data) return kContainerOutOfMemory;
  if (!file.ReadAt(moovBox.position, data.get(), moovBox.size)) return kContainerNotFound;
  std::vector<Node> top;
  if (!ParseChildren(data.get(), 0, moovBox.size, 0, &top) || top.size() != 1 || !top[0].container) {
    return kContainerMalformed;
  }
  data.reset();
  Node& moov = top[0];

  if (place == Mp4BoxPlace::kMoovEnd) {
    moov.children.push_back(inserted);
  } else if (place == Mp4BoxPlace::kMoovStart) {
    auto at = moov.children.begin();
    if (at != moov.children.end() && at->type == FourCC("mvhd")) ++at;
    moov.children.insert(at, inserted);
  } else {
    Node* video = nullptr;
    for (auto& child : moov.children) {
      if (child.container && child.type == FourCC("trak") && IsVideoTrak(child)) {
        video = &child;
        break;
      }
    }
    if (!video) return kContainerNotFound;
    auto at = video->children.begin();
    if (at != video->children.end() && at->type == FourCC("tkhd")) ++at;
    video->children.insert(at, inserted);
  }

  // Everything behind "moov" moves by its growth; media in front of it stays.
  const uint64_t growth = SizeOf(moov) - moovBox.size;
  if (!MoveChunkOffsets(moov, moovBox.position + moovBox.size, growth)) return kContainerMalformed;
  Bytes bytes;
  if (!Serialize(moov, &bytes)) return kContainerMalformed;
  if (moovBox.position + moovBox.size == file.Size()) {
    // Written by a muxer that puts "moov" last: edit in place instead of
    // copying the whole media data into a second file.
    return AppendMoov(path, moovBox, file.Size(), bytes);
  }
  return ReplaceFile(path, file, moovBox.position, moovBox.position + moovBox.size, bytes);
}

}  // namespace

int InsertMp4Box(const char* path, Mp4BoxPlace place, const uint8_t* box, size_t size) {
  if (!box || size < 8 || LoadBe32(box) != size) return kContainerMalformed;
  InputFile file;
  if (!file.Open(path)) return kContainerCannotOpen;
  std::vector<TopBox> boxes;
  if (const int rc = ListTopLevel(file, &boxes); rc != kContainerOk) return rc;

  const TopBox* moov = nullptr;
  for (const auto& b : boxes) {
    if (b.type == FourCC("moof")) return kContainerMalformed;
    if (b.type == FourCC("moov") && !moov) moov = &b;
  }
  if (!moov) return kContainerNotFound;

  const Bytes bytes(box, box + size);
  if (place == Mp4BoxPlace::kTopLevelEnd) {
    // A last box that runs to the end of the file would swallow the new one.
    uint8_t head[4];
    if (!boxes.empty() && file.ReadAt(boxes.back().position, head, 4) && LoadBe32(head) == 0) {
      return kContainerMalformed;
    }
    return ReplaceFile(path, file, file.Size(), file.Size(), bytes);
  }
  Node inserted;
  inserted.type = LoadBe32(box + 4);
  inserted.raw = bytes;
  return InsertIntoMoov(file, path, *moov, place, inserted);
}

}  // namespace kuvo
