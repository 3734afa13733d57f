#include "jpeg/libjpeg_errors.h"

#include "jpeg/jpeg_codec.h"

namespace kuvo::jpeg {
namespace {

void ExitWithCode(j_common_ptr info) {
  auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
  trap->code = ResultForLibjpegError(info->err->msg_code);
  std::longjmp(trap->jump, 1);
}

// Corrupt-data warnings are recovered from by the library; nothing is
// printed, but they are counted: the caller reports the picture damaged.
void Silent(j_common_ptr) {}
void CountWarnings(j_common_ptr info, int level) {
  if (level < 0) ++info->err->num_warnings;
}

}  // namespace

jpeg_error_mgr* InstallErrorTrap(ErrorTrap& trap) {
  jpeg_std_error(&trap.manager);
  trap.manager.error_exit = ExitWithCode;
  trap.manager.output_message = Silent;
  trap.manager.emit_message = CountWarnings;
  trap.code = kOk;
  return &trap.manager;
}

int32_t ResultForLibjpegError(int messageCode) {
  switch (messageCode) {
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:
    case JERR_TFILE_CREATE:
    case JERR_TFILE_READ:
    case JERR_TFILE_SEEK:
    case JERR_TFILE_WRITE:
      return kOutOfMemory;
    case JERR_INPUT_EOF:
    case JERR_INPUT_EMPTY:
      return kDataEnded;
    case JERR_FILE_WRITE:
      return kWriteFailed;
    case JERR_BAD_BUFFER_MODE:
    case JERR_BAD_STATE:
      return kBadArgument;
    default:
      // Everything else is a stream the decoder cannot take: a malformed or
      // unsupported header, table or scan.
      return kUnsupported;
  }
}

}  // namespace kuvo::jpeg
