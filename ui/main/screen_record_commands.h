#pragma once
// The main window's screen-record commands: start (0x46F), stop (0x470)
// and the box that reports a finished recording (0x50C). The renderer does
// the recording; this keeps the flag, the file's name and tells whoever
// shows the recording state (the bars) when it changes.
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace kuvo {

class CVlcPlayer;

class CScreenRecordCommands {
 public:
  using StateListener = std::function<void(bool recording)>;
  void SetStateListener(StateListener listener) { m_listener = std::move(listener); }

  // 0x46F. `active`: the player is playing or paused, or a still image is
  // shown. Names the file "ScreenRecord_<local time>.mp4" in the output
  // folder (a second one in the same second gets "_1") and asks the
  // renderer to record into it with the sound from the current time.
  // Returns the renderer's result, -1 when there is nothing to record. A
  // recording that cannot start says why in a box over `parent`.
  int Start(CVlcPlayer& player, bool active, const QString& currentFile, const std::string& outputFolder,
            QWidget* parent);
  // 0x470: the renderer finishes the file and posts 0x50C.
  void Stop(CVlcPlayer& player);
  // 0x50C with the renderer's result: string 501 and the path (caption 304)
  // when the file was written; 507 when nothing was recorded, 506 and `why`
  // otherwise.
  void Report(QWidget* parent, uintptr_t result, const std::string& why) const;

  bool IsRecording() const { return m_bRecording; }
  const std::string& Path() const { return m_strPath; }

 private:
  void SetRecording(bool recording);

  bool m_bRecording = false;
  std::string m_strPath;
  StateListener m_listener;
};

}  // namespace kuvo
