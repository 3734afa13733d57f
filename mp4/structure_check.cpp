#include "mp4/structure_check.h"

#include "mp4/box_header.h"
#include "mp4/byte_order.h"
#include "mp4/input_file.h"

namespace kuvo {

namespace {

// The tables whose count a reader allocates or loops by, with the bytes
// of one entry. stsz counts only when its samples are not all of one size.
struct Table {
  uint32_t type;
  uint32_t entrySize;
  uint32_t countAt;  // offset of the count in the payload (after version and flags)
};
constexpr Table kTables[] = {
    {FourCC("stts"), 8, 4}, {FourCC("ctts"), 8, 4}, {FourCC("stsc"), 12, 4}, {FourCC("stsz"), 4, 8},
    {FourCC("stco"), 4, 4}, {FourCC("co64"), 8, 4}, {FourCC("stss"), 4, 4}, {FourCC("stps"), 4, 4},
    {FourCC("elst"), 12, 4},
};

constexpr uint32_t kTrak = FourCC("trak");
// The containers on the way from the top to the sample tables, and those
// of fragmented files.
constexpr uint32_t kContainers[] = {FourCC("moov"), FourCC("trak"), FourCC("mdia"), FourCC("minf"), FourCC("stbl"),
                                    FourCC("edts"), FourCC("moof"), FourCC("traf"), FourCC("mvex")};
bool IsContainer(uint32_t type) {
  for (uint32_t t : kContainers) {
    if (type == t) return true;
  }
  return false;
}

struct Walk {
  const InputFile& file;
  Mp4StructureReport& report;

  bool CheckTable(const Table& t, uint64_t position, const Mp4BoxHeader& box) {
    const uint64_t payload = box.size - box.headerSize;
    uint8_t bytes[12];
    if (payload < t.countAt + 4 || !file.ReadAt(position + box.headerSize, bytes, t.countAt + 4)) return true;
    uint64_t count = LoadBe32(bytes + t.countAt);
    const uint64_t version = bytes[0];
    uint64_t entrySize = t.entrySize;
    if (t.type == FourCC("stsz") && LoadBe32(bytes + 4) != 0) return true;  // one size for all
    if (t.type == FourCC("elst") && version == 1) entrySize = 20;
    const uint64_t room = (payload - t.countAt - 4) / entrySize;
    if (count <= room) return true;
    report.verdict = Mp4Structure::kTableOverrun;
    report.boxType = t.type;
    report.claimed = count;
    report.room = room;
    return false;
  }

  // A box that claims more than its parent holds is cut to the parent, as
  // the media library reads it: it parses what is there instead of refusing
  // the box, so the tables inside must still be checked.
  static bool ReadClippedHeader(const uint8_t* header, size_t have, uint64_t room, Mp4BoxHeader* box) {
    if (ParseBoxHeader(header, have, room, BoxHeaderRule::kSizeZeroToEnd, box) == BoxHeaderStatus::kOk) return true;
    if (ParseBoxHeader(header, have, UINT64_MAX, BoxHeaderRule::kPlain, box) != BoxHeaderStatus::kOk ||
        room < box->headerSize) {
      return false;  // malformed: the readers refuse it on their own
    }
    box->size = room;
    return true;
  }

  // False as soon as something hostile is seen.
  bool Visit(uint64_t begin, uint64_t end, bool insideTrak, int depth) {
    uint64_t position = begin;
    while (position < end && end - position >= 8) {
      uint8_t header[16];
      const size_t have = end - position >= 16 ? 16 : 8;
      if (!file.ReadAt(position, header, have)) return true;
      Mp4BoxHeader box;
      if (!ReadClippedHeader(header, have, end - position, &box)) return true;
      if (box.type == kTrak) {
        if (insideTrak) {
          report.verdict = Mp4Structure::kNestedTracks;
          return false;
        }
        if (++report.tracks > kMaxMp4Tracks) {
          report.verdict = Mp4Structure::kTooManyTracks;
          return false;
        }
      }
      for (const Table& t : kTables) {
        if (box.type == t.type && !CheckTable(t, position, box)) return false;
      }
      if (IsContainer(box.type) && depth < 8 &&
          !Visit(position + box.headerSize, position + box.size, insideTrak || box.type == kTrak, depth + 1)) {
        return false;
      }
      position += box.size;
    }
    return true;
  }
};

std::string TypeText(uint32_t type) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>(type >> (24 - 8 * i));
    text[static_cast<size_t>(i)] = c >= 32 && c < 127 ? c : '?';
  }
  return text;
}

}  // namespace

Mp4Structure CheckMp4Structure(const char* path, Mp4StructureReport* out) {
  Mp4StructureReport report;
  InputFile file;
  if (file.Open(path)) {
    Walk walk{file, report};
    walk.Visit(0, file.Size(), false, 0);
  }
  if (out) *out = report;
  return report.verdict;
}

std::string DescribeMp4Structure(const Mp4StructureReport& r) {
  switch (r.verdict) {
    case Mp4Structure::kPlausible: return "a plausible MP4 structure";
    case Mp4Structure::kTableOverrun:
      return "its \"" + TypeText(r.boxType) + "\" table claims " + std::to_string(r.claimed) +
             " entries, but its box holds " + std::to_string(r.room) + " (a damaged or crafted file)";
    case Mp4Structure::kNestedTracks: return "it has tracks inside tracks (a damaged or crafted file)";
    case Mp4Structure::kTooManyTracks:
      return "it has more than " + std::to_string(kMaxMp4Tracks) + " tracks (a damaged or crafted file)";
  }
  return "an MP4 file";
}

}  // namespace kuvo
