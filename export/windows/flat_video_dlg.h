#pragma once
// CFlatVideoDlg: exports the open video as a flat clip along its keyframe
// path. The part of the video is picked in the converter's trim preview
// (the whole clip until its range is moved), the picture size and quality
// here; the reframe job runs in the conversion library on the converter's
// job worker, under a claimed output name in the output folder, with
// progress, time left and Stop (which leaves nothing behind); Start is
// ready again after each job. Keys outside the range still steer the view:
// the path is read at each frame's time in the source.
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/engine_binding.h"
#include "export/job_arguments.h"
#include "export/library_job.h"
#include "export/progress_estimate.h"
#include "export/windows/dialog_frame.h"
#include "keyframes/view_path.h"
#include "platform/messages.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;

namespace kuvo {

class CTranscodePreviewDlg;

class CFlatVideoDlg : public WindowMessageReceiver<CExportDialog> {
  Q_OBJECT
 public:
  static constexpr int kWidth = 660;
  static constexpr int kHeight = 640;

  // `pathJson`: the path's file text, checked again here.
  CFlatVideoDlg(QWidget* parent, const QString& input, const std::string& pathJson);
  ~CFlatVideoDlg() override;

  bool JobRunning() const { return m_runner->Running(); }
  QString ProgressText() const;
  QString TimeLeftText() const;
  const std::string& LastOutputPath() const { return m_strLastOutput; }
  const std::string& OutputFolder() const { return m_strOutputFolder; }
  CTranscodePreviewDlg* Preview() const { return m_pPreview; }
  // The part of the source the next job takes; none: the whole clip (the
  // range untouched, or the length not known yet).
  std::optional<exporter::TimeRange> ChosenRange() const;
  QString ClipLengthText() const;

 protected:
  bool OnWindowMessage(const WindowMessage& m) override;
  void timerEvent(QTimerEvent* e) override;

 private:
  void CreateControls();
  void ShowNextOutputName();
  void Browse();
  bool OpenOutputFolder();
  void StartClicked();
  void StopClicked();
  void CloseClicked() override;
  void JobFinished();
  void RefreshProgressTexts();
  void EnableControls(bool enable);
  void ShowClipLength();

  engine::EngineTable m_table;
  engine::BindingReport m_binding;
  std::unique_ptr<exporter::LibraryJobRunner> m_runner;
  std::mutex m_resultLock;
  exporter::JobResult m_result;  // handed over by the worker

  // Window thread only, below.
  QString m_strInput;
  std::string m_strPathJson;
  keyframes::ViewPath m_path;
  bool m_bPathValid = false;
  std::string m_strOutputFolder;  // ends with '/'
  std::string m_strLastOutput;
  bool m_bStopping = false;
  float m_fProgress = 0;
  exporter::TimeLeftEstimate m_estimate;
  QElapsedTimer m_jobClock;
  QBasicTimer m_progressTimer;

  QComboBox* m_pSize = nullptr;
  QComboBox* m_pQuality = nullptr;
  QLineEdit* m_pFolderEdit = nullptr;
  QLineEdit* m_pNameEdit = nullptr;
  CTranscodePreviewDlg* m_pPreview = nullptr;
  QLabel* m_pKeys = nullptr;
  QLabel* m_pClipLength = nullptr;
  QLabel* m_pProgress = nullptr;
  QLabel* m_pTimeLeft = nullptr;
  QAbstractButton* m_pBrowse = nullptr;
  QAbstractButton* m_pOpenDir = nullptr;
  QAbstractButton* m_pStart = nullptr;
  QAbstractButton* m_pStop = nullptr;
};

// The main window's flat-video export: runs the window modally over `owner`.
void RunFlatVideoExport(QWidget* owner, const QString& file, const std::string& pathJson);

}  // namespace kuvo
