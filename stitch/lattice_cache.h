#pragma once
// Keeps the lattice maps of a dual-fisheye camera between runs, in the
// per-user cache folder, so the second photo of a shoot (same calibration,
// size and rotation) skips map building. An entry is used only when it is a
// regular file of ours reached without a link, its size, checksum, format
// and key match, and its maps are sound for the kernel that will read them;
// anything else is rebuilt and replaced. Entries are written to a private
// temporary name and renamed into place, so processes filling the cache at
// once never see half an entry. The folder is kept under a size bound by
// dropping the entries used least recently.
//
// Off when KUVO_NO_MAP_CACHE is set (to anything but "0") or after
// SetLatticeCacheEnabled(false).
#include <cstdint>
#include <string>

#include "calibration/lens_records.h"
#include "stitch/lattice_maps.h"

namespace kuvo::stitch {

struct LatticeKey {
  const DoubleFisheyeCameraPara* para = nullptr;
  int sourceWidth = 0;
  int sourceHeight = 0;
  int rotation = 0;
};

// Bytes the cache folder may hold; the least recently used entries go first.
constexpr uint64_t kLatticeCacheLimit = 256ull << 20;

// True and `maps` filled when a sound entry exists for `key`.
bool LoadCachedLattice(const LatticeKey& key, LatticeMaps* maps);

// Stores `maps` for `key`; failures (no cache folder, full disk) only cost
// the next run its head start.
void StoreCachedLattice(const LatticeKey& key, const LatticeMaps& maps);

void SetLatticeCacheEnabled(bool enabled);
bool LatticeCacheEnabled();

// Where entries live: "<UserCacheFolder()>maps/" unless set (tests; an
// empty folder returns to that). Empty when the folder is not a private
// directory of ours (a link in its place included).
void SetLatticeCacheFolder(const std::string& folder);
std::string LatticeCacheFolder();

// The file an entry for `key` has (whether or not it exists).
std::string LatticeCachePath(const LatticeKey& key);

}  // namespace kuvo::stitch
