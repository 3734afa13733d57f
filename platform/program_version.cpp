/*
 * Returns the version string the build defines as KUVO_PROGRAM_VERSION.
 */
#include "platform/program_version.h"

namespace kuvo {

const char* ProgramVersion() { return KUVO_PROGRAM_VERSION; }

}  // namespace kuvo
