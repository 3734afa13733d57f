#pragma once
// Names of the files the engine itself writes (its snapshots and its
// recordings), formed from the UTC time without any padding: 2 January 2026
// 03:04:05.006 gives "2026_12_345_6". The names are short and ambiguous on
// purpose; they only have to differ from one press to the next.
#include <cstdint>
#include <string>

namespace kuvo {

struct UtcStamp {
  int year, month, day, hour, minute, second, millisecond;
};

UtcStamp CurrentUtcStamp();

// "%d_%d%d_%d%d%d_%d" of the stamp.
std::string EngineFileStem(const UtcStamp& t);
// The stem with ".png".
std::string EngineSnapshotName(const UtcStamp& t);

}  // namespace kuvo
