#pragma once
// Adding one box to an existing MP4 file. A box inside a "moov" that ends
// the file is added in place: the grown "moov" is appended and the old one
// turned into a "free" box, so the media data is not copied and the file
// stays playable at every step. Otherwise the file is rewritten into a
// temporary file beside it and renamed over the original, so a failure
// leaves the original untouched; when "moov" stands before the media data,
// every chunk offset ("stco", "co64") that points behind it is moved by the
// growth of "moov".
//
// Results are ContainerResult codes: 0, 0x80001 (cannot open or write),
// 0x80002 (no "moov" / no video track / read error), 0x80003 (malformed
// boxes, a 32-bit chunk offset that would overflow, or a fragmented file,
// whose fragment offsets are not rewritten), 0x80004 (out of memory).
#include <cstddef>
#include <cstdint>

namespace kuvo {

enum class Mp4BoxPlace {
  kTopLevelEnd,     // appended after the last top-level box
  kMoovStart,       // in "moov", right after "mvhd" (before any other child)
  kMoovEnd,         // last child of "moov"
  kVideoTrakStart,  // in the first video "trak", right after "tkhd"
};

// `box` is a complete box (size, type, payload).
int InsertMp4Box(const char* path, Mp4BoxPlace place, const uint8_t* box, size_t size);

}  // namespace kuvo
