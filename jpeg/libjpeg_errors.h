#pragma once
// libjpeg-turbo reports fatal errors by calling error_exit, which must not
// return. We jump back to the codec call that started the work and turn the
// library's message into one of our result codes. Functions that call into
// the library under setjmp keep only trivially destructible locals.
#include <csetjmp>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace kuvo::jpeg {

struct ErrorTrap {
  jpeg_error_mgr manager;
  jmp_buf jump;
  int32_t code;
};

// Sets up `trap` and returns the manager to hang on a libjpeg struct.
jpeg_error_mgr* InstallErrorTrap(ErrorTrap& trap);

// Result code for one of libjpeg-turbo's message codes.
int32_t ResultForLibjpegError(int messageCode);

}  // namespace kuvo::jpeg
