/*
 * Turns conversion-library results into interface-language text: a reason for each known failure
 * code, the failed-video box, the progress line and the time-left line.
 */
#include "export/windows/job_failure_text.h"

#include "convert/convert_api.h"
#include "ui/kit/strings.h"

namespace kuvo {

// Codes without a mapped string fall through to the numbered text, so new codes still show
// something.
QString JobFailureReason(int code) {
  int text = 0;
  switch (code) {
    case KUVO_CONVERT_ERR_MERGE_INPUTS: text = ui::kStrCannotJoin; break;
    case KUVO_CONVERT_ERR_INPUT: text = ui::kStrJobInputUnreadable; break;
    case KUVO_CONVERT_ERR_NOT_CAMERA_FILE: text = ui::kStrNotQualified; break;
    case KUVO_CONVERT_ERR_DECODER: text = ui::kStrJobCannotDecode; break;
    case KUVO_CONVERT_ERR_ENCODER: text = ui::kStrJobEncoderFailed; break;
    case KUVO_CONVERT_ERR_WRITE: text = ui::kStrJobWriteFailed; break;
    case KUVO_CONVERT_ERR_NO_MEMORY: text = ui::kStrOutOfMemory; break;
    case KUVO_CONVERT_ERR_BUSY: text = ui::kStrJobBusy; break;
    case KUVO_CONVERT_ERR_CREATE_OUTPUT: text = ui::kStrCreateOutputFailed; break;
    case KUVO_CONVERT_ERR_INPUT_ENDED_EARLY: text = ui::kStrVideoEndedEarly; break;
    case KUVO_CONVERT_ERR_OUTPUT_EXISTS: text = ui::kStrOutputExists; break;
    case KUVO_CONVERT_ERR_OUTPUT_IS_INPUT: text = ui::kStrOutputIsInput; break;
    case KUVO_CONVERT_ERR_TOO_LARGE: text = ui::kStrPictureTooLarge; break;
    case KUVO_CONVERT_ERR_EMPTY_RANGE: text = ui::kStrRangeHoldsNoFrame; break;
    default: break;
  }
  if (text) return ui::LoadUiString(text);
  return ui::LoadUiString(ui::kStrJobFailedWithCode).arg(code);
}

QString VideoJobFailureText(int code, const QString& libraryProblem) {
  // The create-output failure is shown alone, without a code.
  if (code == KUVO_CONVERT_ERR_CREATE_OUTPUT) return ui::LoadUiString(ui::kStrCreateOutputFailed);
  // Other failures give "<failed text>(errno=code)" and then, on a new line, the reason. For
  // kJobLibraryMissing, for example, the first line ends in "(errno=-1)" and the second line is
  // the binding report instead of a reason.
  return QStringLiteral("%1(errno=%2)").arg(ui::LoadUiString(ui::kStrConvertFailed)).arg(code) + QLatin1Char('\n') +
         (code == kJobLibraryMissing ? libraryProblem : JobFailureReason(code));
}

QString JobProgressText(float p) {
  // Below 100 the percentage gets two decimals, so 12.3 shows as "12.30"; at 100 or above it shows
  // as a whole number.
  if (p < 100.0f) return QStringLiteral("%1:%2% ").arg(ui::LoadUiString(ui::kStrProgress)).arg(p, 0, 'f', 2);
  return QStringLiteral("%1:%2% ").arg(ui::LoadUiString(ui::kStrProgress)).arg(static_cast<int>(p));
}

QString JobTimeLeftText(int left) {
  // Each part is padded to two digits; for example, 3725 seconds gives 01:02:05. Hours are not
  // wrapped, so 100 hours shows as "100".
  return QStringLiteral("%1:%2:%3:%4")
      .arg(ui::LoadUiString(ui::kStrTimeLeft))
      .arg(left / 3600, 2, 10, QLatin1Char('0'))
      .arg(left / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(left % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace kuvo
