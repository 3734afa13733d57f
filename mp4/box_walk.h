#pragma once
// The walk that finds one box's payload in an MP4 file: top-level boxes,
// then the children of "moov" and "trak". The calibration user data and the
// spherical-video box are found through it.
#include <cstdint>

#include "mp4/input_file.h"

namespace kuvo {

// What the walk looks for. `Match` sees each box that is not a container
// (`position` is where the box starts, `size` its size, clamped to its parent)
// and says how many header bytes precede the payload it wants; 0 = not this box.
struct Mp4BoxTarget {
  uint64_t (*Match)(const InputFile& file, uint32_t type, uint64_t position, uint64_t size);
  // A matched payload larger than this is not read (kContainerTooLarge).
  uint64_t maxPayload = INT32_MAX;
};

// Fills *payload with the first match. A ContainerResult; on a failure
// payload->lSize is -1. A top-level "mdat" with the 64-bit size form is
// skipped by that size; the walk of a container stops after a user-data child.
int FindMp4Payload(const char* path, Mp4BoxTarget target, ContainerPayload* payload);

}  // namespace kuvo
