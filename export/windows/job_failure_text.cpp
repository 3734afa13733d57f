#include "export/windows/job_failure_text.h"

#include "convert/convert_api.h"
#include "ui/kit/strings.h"

namespace kuvo {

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
    default: break;
  }
  if (text) return ui::LoadUiString(text);
  return ui::LoadUiString(ui::kStrJobFailedWithCode).arg(code);
}

}  // namespace kuvo
