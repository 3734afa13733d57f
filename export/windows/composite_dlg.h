#pragma once
// CCompositeDlg, the converter: turns one dual-fisheye video or photo into
// a stitched file. Videos are stitched by the conversion library on the job
// worker, restricted to the range picked in the trim preview; photos are
// stitched in-process. The window stays responsive throughout and shows the
// job's progress and the time left.
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <memory>
#include <mutex>
#include <string>

#include "engine/engine_binding.h"
#include "export/library_job.h"
#include "export/progress_estimate.h"
#include "export/windows/dialog_frame.h"
#include "platform/messages.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QAbstractButton;
class QRadioButton;

namespace kuvo {

class CTranscodePreviewDlg;
class CUploadDlg;
class CMultiCompositeDlg;

class CCompositeDlg : public WindowMessageReceiver<CExportDialog> {
  Q_OBJECT
 public:
  static constexpr int kWidth = 660;
  static constexpr int kHeight = 640;

  explicit CCompositeDlg(QWidget* parent = nullptr);
  ~CCompositeDlg() override;

  // The main window's file: shown in the preview and named as the input.
  void Preset(const QString& path, bool image);
  bool JobRunning() const { return m_runner->Running(); }

  const QString& Input() const { return m_strInput; }
  const std::string& OutputFolder() const { return m_strOutputFolder; }
  CTranscodePreviewDlg* Preview() const { return m_pPreview; }
  CUploadDlg* UploadPanel() const { return m_pUpload; }
  // The open merger, if any.
  CMultiCompositeDlg* Merger() const { return m_pMerger; }
  QString ProgressText() const;
  QString TimeLeftText() const;

  // A job of the converter: the output of the last finished one.
  const std::string& LastOutputPath() const { return m_strLastOutput; }

 protected:
  void timerEvent(QTimerEvent* e) override;

 private:
  bool OnWindowMessage(const WindowMessage& m) override;
  void CreateControls();
  void ChooseInput();
  void SetInput(const QString& path, bool image);
  void RefreshOutputName();
  // The output name the next job would take; Start is ready when idle.
  void ShowNextOutputName();
  void ChooseRotation(int degrees);
  void Browse();
  void OpenDir();
  void StartClicked();
  void StopClicked();
  void CloseClicked() override;
  void RunVideoJob();
  void RunPhotoJob();
  void JobFinished();
  void CancelOnClose();
  void RefreshProgressTexts();
  void EnableControls(bool enable);
  bool OpenOutputFolder();
  std::string OutputFolderForJob() const;

  engine::EngineTable m_table;
  engine::BindingReport m_binding;
  std::unique_ptr<exporter::LibraryJobRunner> m_runner;
  std::mutex m_resultLock;
  exporter::JobResult m_result;  // handed over by the worker

  QString m_strInput;
  bool m_bImage = false;
  bool m_bPreset = false;
  bool m_bClosing = false;
  // A video job asked for by Start whose message has not run yet; a Stop
  // meanwhile withdraws it. Window thread only.
  bool m_bJobQueued = false;
  std::string m_strOutputFolder;  // ends with '/' once chosen or loaded
  std::string m_strLastOutput;
  int m_nRotation = 0;
  int m_nQuality = 1;
  bool m_bStreamCopy = false;
  float m_fProgress = 0;
  exporter::TimeLeftEstimate m_estimate;
  QElapsedTimer m_jobClock;
  QBasicTimer m_progressTimer;  // timer 2, once a second while a video job runs

  CTranscodePreviewDlg* m_pPreview = nullptr;
  CUploadDlg* m_pUpload = nullptr;
  CMultiCompositeDlg* m_pMerger = nullptr;  // while it is open
  QAbstractButton* m_pOpen = nullptr;
  QAbstractButton* m_pStart = nullptr;
  QAbstractButton* m_pStop = nullptr;
  QAbstractButton* m_pBrowse = nullptr;
  QAbstractButton* m_pOpenDir = nullptr;
  QAbstractButton* m_pUploadButton = nullptr;
  QAbstractButton* m_pMerge = nullptr;
  QAbstractButton* m_apRotation[4] = {};
  QRadioButton* m_apMarks[4] = {};
  QComboBox* m_pQuality = nullptr;
  QLineEdit* m_pFolderEdit = nullptr;
  QLineEdit* m_pNameEdit = nullptr;
  QLabel* m_pProgress = nullptr;
  QLabel* m_pTimeLeft = nullptr;
};

// Opens a converter over `owner` (the main window's convert button): preset
// with the file that plays unless empty, run modally, then destroyed.
void RunConverter(QWidget* owner, const QString& currentFile, bool image);

}  // namespace kuvo
