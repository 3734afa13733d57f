#pragma once
// Why a conversion-library job failed, in the interface language, for the
// converter's and the merger's boxes (the command line says the same on
// its terminal).
#include <QString>

namespace kuvo {

// One line for a synth_trans result other than success; a code without a
// text of its own is shown with its number.
QString JobFailureReason(int code);

}  // namespace kuvo
