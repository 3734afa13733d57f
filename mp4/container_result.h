#pragma once
// Results of the container readers and of the box insertion. They never reach
// the user: callers only ask whether a payload of one byte or more came back.
#include <cstdint>

namespace kuvo {

enum ContainerResult : int32_t {
  kContainerOk = 0,
  kContainerCannotOpen = 0x80001,    // file cannot be opened, or no output given
  kContainerNotFound = 0x80002,      // read error, box past the end of the file, nothing found
  kContainerMalformed = 0x80003,     // size 0 inside a container, not a JPEG, bad APP0 ...
  kContainerOutOfMemory = 0x80004,
  kContainerTooLarge = 0x80005,      // larger than the reader takes (no record is that large)
};

}  // namespace kuvo
