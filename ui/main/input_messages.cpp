/*
 * Turns each InputProblem into its text in the interface language, with the path in %1 and, for an
 * unreadable file, the system's reason in %2.
 */
#include "ui/main/input_messages.h"

#include <cstring>

#include "ui/kit/strings.h"

namespace kuvo::ui {

QString InputProblemText(InputProblem problem, const QString& path, int error) {
  switch (problem) {
    case InputProblem::kNone: return {};
    case InputProblem::kMissing: return LoadUiString(kStrInputMissing).arg(path);
    case InputProblem::kFolder: return LoadUiString(kStrInputFolder).arg(path);
    case InputProblem::kUnreadable:
      // An unknown errno of 0 is replaced by EACCES, so the unreadable message always carries a
      // reason.
      return LoadUiString(kStrInputUnreadable).arg(path, QString::fromLocal8Bit(std::strerror(error ? error : EACCES)));
    case InputProblem::kNotAFile: return LoadUiString(kStrInputNotAFile).arg(path);
    case InputProblem::kEmpty: return LoadUiString(kStrInputEmpty).arg(path);
    case InputProblem::kOtherKind: return LoadUiString(kStrInputOtherKind).arg(path);
  }
  // Reached only for a value outside the listed cases, which gets the same empty text as kNone.
  return {};
}

}  // namespace kuvo::ui
