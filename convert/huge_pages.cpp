/*
 * Reads and sets the process's transparent-huge-page disable flag through prctl. HugePagesOff sets
 * it for its lifetime and clears it afterwards only if it was clear before.
 */
#include "convert/huge_pages.h"

#include <sys/prctl.h>

namespace kuvo::convert {

int HugePagesDisabled() {
#ifdef PR_GET_THP_DISABLE
  return prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0);
#else
  return -1;
#endif
}

HugePagesOff::HugePagesOff() {
#ifdef PR_SET_THP_DISABLE
  previous_ = HugePagesDisabled();
  if (previous_ == 0 && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) previous_ = -1;
#endif
}

HugePagesOff::~HugePagesOff() {
#ifdef PR_SET_THP_DISABLE
  if (previous_ == 0) prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
#endif
}

}  // namespace kuvo::convert
