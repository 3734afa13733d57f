#pragma once
// A quick look at the claims an MP4 makes before a media library believes
// them: every sample table's entry count must fit in its own box, a track
// never sits inside another, and the file has no more tracks than a real
// one could use. A media library that trusts a hostile count (0x7FFFFFFF
// entries in a 3 KB file) loops or allocates for a minute; this walk reads
// only box headers and the counts, so it answers at once.
#include <cstdint>
#include <string>

namespace kuvo {

enum class Mp4Structure {
  kPlausible = 0,   // nothing hostile seen (or not an MP4 this walk reads)
  kTableOverrun,    // a sample table claims more entries than its box holds
  kNestedTracks,    // a "trak" inside a "trak"
  kTooManyTracks,   // more than kMaxMp4Tracks tracks
};

// Far beyond the few tracks (video, sound, data, timecode) a file carries.
constexpr int kMaxMp4Tracks = 64;

struct Mp4StructureReport {
  Mp4Structure verdict = Mp4Structure::kPlausible;
  uint32_t boxType = 0;     // the table that overran
  uint64_t claimed = 0;     // entries it claimed
  uint64_t room = 0;        // entries its box holds
  int tracks = 0;
};

Mp4Structure CheckMp4Structure(const char* path, Mp4StructureReport* report = nullptr);

// One line for a message: what the file claims that cannot be.
std::string DescribeMp4Structure(const Mp4StructureReport& report);

}  // namespace kuvo
