/*
 * Starts and stops the renderer's recording and reports its outcome, keeping one recording flag
 * whose real changes go to the state listener. Start builds a free file name from the local time
 * and the output folder and hands it to the renderer with the player's time. Only a renderer
 * result of 0 sets the flag. Stop clears it whatever the renderer does, and Report later shows the
 * result the renderer posted.
 */
#include "ui/main/screen_record_commands.h"

#include <ctime>

#include "app/capture_names.h"
#include "engine/vlc_player.h"
#include "record/record_results.h"
#include "render/opengl_render.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"

namespace kuvo {

int CScreenRecordCommands::Start(CVlcPlayer& player, bool active, const QString& currentFile,
                                 const std::string& outputFolder, QWidget* parent) {
  // A second Start while recording returns -1 and leaves the path and the flag alone, so the file
  // being written keeps its name.
  if (m_bRecording) return -1;
  COpenglRender* render = player.Renderer();
  int result = -1;
  // Without an active player, a named file and a renderer whose NGLMajor() is 2 or more, result
  // stays -1 and the flag is cleared below without any box.
  if (active && !currentFile.isEmpty() && render && render->NGLMajor() >= 2) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    m_strPath = app::FreeCapturePath(outputFolder, app::CaptureStem(app::kScreenRecordPrefix, local), ".mp4");
    // A negative engine time is sent as 0, since the cast to uint32_t would otherwise wrap it to a
    // huge value.
    const int64_t time = player.GetTime();
    result = render->StartRecord(currentFile.toStdString(), m_strPath,
                                 static_cast<uint32_t>(time > 0 ? time : 0));
    // The user pressed Record: a recording that cannot start says why.
    if (result != 0 && parent) {
      ui::UiMessageBox(parent,
                       ui::LoadUiString(ui::kStrRecordFailed).arg(QString::fromStdString(render->RecordError())));
    }
  }
  // Any non-zero result clears the flag.
  SetRecording(result == 0);
  return result;
}

void CScreenRecordCommands::Stop(CVlcPlayer& player) {
  COpenglRender* render = player.Renderer();
  if (render && render->NGLMajor() >= 2) render->StopRecord();
  SetRecording(false);
}

void CScreenRecordCommands::Report(QWidget* parent, uintptr_t result, const std::string& why) const {
  // The low 32 bits hold a signed result: -1 posted as 0xFFFFFFFF reads back as -1.
  const int code = static_cast<int>(static_cast<int32_t>(result));
  if (code == 0) {
    ui::UiMessageBox(parent,
                     QStringLiteral("%1: %2").arg(ui::LoadUiString(501), QString::fromStdString(m_strPath)),
                     ui::LoadUiString(304));
  } else {
    QString text = ui::LoadUiString(code == kRecordNothingRecorded ? 507 : 506);
    // Only a real failure gets the renderer's reason, on its own line.
    if (code != kRecordNothingRecorded && !why.empty()) text += QLatin1Char('\n') + QString::fromStdString(why);
    ui::UiMessageBox(parent, text);
  }
}

void CScreenRecordCommands::SetRecording(bool recording) {
  const bool changed = recording != m_bRecording;
  m_bRecording = recording;
  if (changed && m_listener) m_listener(recording);
}

}  // namespace kuvo
