#pragma once
// CMultiCompositeDlg, the merger: joins stitched MP4 files end to end
// without re-encoding. The join runs on the job worker; the window shows
// that it is busy and stays responsive.
#include <QBasicTimer>
#include <QStringList>

#include <memory>
#include <mutex>
#include <string>

#include "engine/engine_binding.h"
#include "export/library_job.h"
#include "export/windows/dialog_frame.h"
#include "platform/messages.h"

class QLabel;
class QProgressBar;
class QAbstractButton;

namespace kuvo {

class CListCtrlCl;
class CUploadDlg;

class CMultiCompositeDlg : public WindowMessageReceiver<CExportDialog> {
  Q_OBJECT
 public:
  static constexpr int kWidth = 720;
  static constexpr int kHeight = 480;

  explicit CMultiCompositeDlg(QWidget* parent = nullptr);
  ~CMultiCompositeDlg() override;

  // Appends the files the way Add does after its dialog: files that are
  // not stitched are named in a message and skipped.
  void AddFiles(const QStringList& paths);
  QStringList Files() const;
  CListCtrlCl* List() const { return m_pList; }
  const std::string& OutputFolder() const { return m_strOutputFolder; }
  bool Merging() const { return m_runner->Running(); }
  const std::string& LastOutputPath() const { return m_strLastOutput; }

 protected:
  bool OnWindowMessage(const WindowMessage& m) override;
  void timerEvent(QTimerEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void AddClicked();
  void DeleteClicked();
  void Renumber();
  void RunMerge();
  void MergeFinished();
  void CloseClicked() override;
  void SetBusy(bool busy);

  engine::EngineTable m_table;
  std::unique_ptr<exporter::LibraryJobRunner> m_runner;
  std::mutex m_resultLock;
  exporter::JobResult m_result;
  std::string m_strOutputFolder;
  std::string m_strLastOutput;
  bool m_bCloseWhenDone = false;
  QBasicTimer m_progressTimer;

  CListCtrlCl* m_pList = nullptr;
  QAbstractButton* m_pAdd = nullptr;
  QAbstractButton* m_pDelete = nullptr;
  QAbstractButton* m_pStart = nullptr;
  QProgressBar* m_pProgress = nullptr;
  QLabel* m_pBusyText = nullptr;
  CUploadDlg* m_pUpload = nullptr;
};

}  // namespace kuvo
