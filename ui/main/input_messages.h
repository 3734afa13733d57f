#pragma once
// The message the player shows for an input it cannot use (missing, a folder,
// unreadable, ...): the path and the reason, in the interface language.
#include <QString>

#include "calibration/input_check.h"

namespace kuvo::ui {

// `error` is the system's errno for an unreadable file (0 when unknown).
QString InputProblemText(InputProblem problem, const QString& path, int error = 0);

}  // namespace kuvo::ui
