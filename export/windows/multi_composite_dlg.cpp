/*
 * Implements the merger: a list of stitched files that the conversion library joins, in row order,
 * into one file in the output folder. Start posts kRunMerge; RunMerge writes the inputs to a list
 * file and starts a job on the runner. The worker callback stores the result under m_resultLock
 * and posts kLibraryJobFinished, and MergeFinished reports it. Closing during a join stops the job
 * and sets m_bCloseWhenDone, so the window closes only once the job has ended, through the posted
 * kCloseMerger message.
 */
#include "export/windows/multi_composite_dlg.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QAbstractButton>
#include <QTimerEvent>

#include <unistd.h>

#include <ctime>

#include "app/output_folder.h"
#include "calibration/spherical_metadata.h"
#include "export/job_arguments.h"
#include "export/merge_files.h"
#include "export/windows/job_failure_text.h"
#include "export/windows/upload_dlg.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/list_ctrl_cl.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"

namespace kuvo {

namespace {
constexpr int kColumnWidth = 240;
// The index column needs only a few digits; the paths get the rest.
constexpr int kIndexColumnWidth = 80;
// While busy, the bar is refreshed four times a second.
constexpr int kProgressTickMs = 250;
constexpr int kRowHeight = 24;
}  // namespace

CMultiCompositeDlg::CMultiCompositeDlg(QWidget* parent) : WindowMessageReceiver(parent, ui::kStrMerger, kWidth, kHeight) {
  // The binding report is ignored. If the library is not bound, the runner's Start fails and
  // RunMerge shows the merge-failed box.
  engine::BindEngine(&m_table);
  m_runner = std::make_unique<exporter::LibraryJobRunner>(
      exporter::ConversionCalls{m_table.setposition_callback, m_table.synth_trans, m_table.stop_transcoding});
  // The folder is used as loaded, without a separator added; RunMerge joins it through
  // JoinOutputPath.
  m_strOutputFolder = app::LoadOutputFolder();

  auto* minimise = MakePictureButton(this, 1172, png::kConverterMin, ui::kStrMinimise);
  minimise->move(kWidth - 66, 0);
  auto* close = MakePictureButton(this, 1173, png::kConverterClose, ui::kStrClose);
  close->move(kWidth - 34, 0);
  connect(minimise, &QAbstractButton::clicked, this, [this] {
    // With a parent, minimising is passed to the parent as a message; a window without a parent
    // minimises itself.
    if (parentWidget()) {
      PostWindowMessage(parentWidget(), msg::kMinimise);
    } else {
      showMinimized();
    }
  });
  connect(close, &QAbstractButton::clicked, this, &CMultiCompositeDlg::CloseClicked);

  m_pList = new CListCtrlCl(this);
  m_pList->setObjectName(QStringLiteral("1119"));
  m_pList->setAccessibleName(ui::LoadUiString(ui::kStrInputFiles));
  m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_pList->SetAlign(QStringLiteral("00"));
  m_pList->SetGridLines(true);
  m_pList->InsertColumn(0, ui::LoadUiString(ui::kStrIndex), kIndexColumnWidth);
  m_pList->InsertColumn(1, ui::LoadUiString(ui::kStrInputFiles), kColumnWidth);
  m_pList->header()->setStretchLastSection(true);
  // The kit's list in the windows' dark look; the list shows no job
  // progress here, so a selected row is all accent.
  ui::ApplyKitListLook(m_pList);
  m_pList->SetRowHeight(kRowHeight);
  m_pList->SetProgressImages(png::kProgressDone, png::kProgressDone);
  m_pList->setGeometry(10, 40, kWidth - 20, 340);

  m_pAdd = MakeTextButton(this, 1174, ui::kStrAdd, png::kMergerAdd);
  m_pAdd->move(10, 394);
  m_pDelete = MakeTextButton(this, 1175, ui::kStrDelete, png::kMergerDelete);
  m_pDelete->move(108, 394);
  m_pStart = MakeTextButton(this, 1177, ui::kStrStart, png::kMergerStart);
  m_pStart->move(kWidth - 10 - 88, 394);
  // Start stays disabled until at least one file is listed.
  m_pStart->setEnabled(false);
  connect(m_pAdd, &QAbstractButton::clicked, this, &CMultiCompositeDlg::AddClicked);
  connect(m_pDelete, &QAbstractButton::clicked, this, &CMultiCompositeDlg::DeleteClicked);
  // The join starts from the message loop after the click handler has returned, not inside it.
  connect(m_pStart, &QAbstractButton::clicked, this, [this] { PostWindowMessage(this, msg::kRunMerge); });

  m_pBusyText = MakeLabel(this, 1178, ui::kStrMerging);
  m_pBusyText->setGeometry(10, 436, 110, 30);
  m_pProgress = new QProgressBar(this);
  m_pProgress->setObjectName(QStringLiteral("1179"));
  m_pProgress->setAccessibleName(ui::LoadUiString(ui::kStrMerging));
  m_pProgress->setRange(0, 100);
  m_pProgress->setGeometry(130, 440, kWidth - 140, 22);
  // The busy text and bar are hidden until SetBusy(true) shows them.
  m_pBusyText->hide();
  m_pProgress->hide();

  m_pUpload = new CUploadDlg(this);
}

CMultiCompositeDlg::~CMultiCompositeDlg() {
  m_progressTimer.stop();
  m_runner.reset();
}

QStringList CMultiCompositeDlg::Files() const {
  QStringList files;
  // Column 1 holds the paths; their row order is the order of the join.
  for (int row = 0; row < m_pList->GetItemCount(); ++row) files << m_pList->GetItemText(row, 1);
  return files;
}

void CMultiCompositeDlg::AddClicked() {
  QFileDialog dialog(this, ui::LoadUiString(ui::kStrSelectFilesTitle));
  dialog.setObjectName(QStringLiteral("addFiles"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters({ui::LoadUiString(ui::kStrMediaFilesFilter), ui::LoadUiString(ui::kStrAllFilesFilter)});
  // Where the converter puts its clips.
  const QString folder = QString::fromStdString(m_strOutputFolder);
  // The file dialog opens in the output folder only if that folder exists.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
  if (dialog.exec() != QDialog::Accepted) return;
  AddFiles(dialog.selectedFiles());
  // The merger takes focus back after the modal file dialog closes.
  activateWindow();
}

void CMultiCompositeDlg::AddFiles(const QStringList& paths) {
  for (const QString& path : paths) {
    // Each file that is not stitched gets its own box and is skipped, while the rest are still
    // added. The same path can be added more than once.
    if (!IsStitchedMp4(path.toUtf8().constData())) {
      ui::UiMessageBox(this, QStringLiteral("%1\n%2: %3").arg(ui::LoadUiString(ui::kStrNotYetStitched), ui::LoadUiString(ui::kStrFilePath), path));
      continue;
    }
    // The index column is numbered from 1, so the new last row gets the current row count plus
    // one.
    const int row = m_pList->InsertItem(m_pList->GetItemCount(), QString::number(m_pList->GetItemCount() + 1));
    m_pList->SetItemText(row, 1, path);
  }
  // Start is enabled only when rows exist and no job is running.
  m_pStart->setEnabled(m_pList->topLevelItemCount() > 0 && !m_runner->Running());
}

void CMultiCompositeDlg::DeleteClicked() {
  const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
  if (selected.isEmpty()) {
    ui::UiMessageBox(this, ui::LoadUiString(ui::kStrSelectFiles));
    return;
  }
  // Deleting the selected items removes them from the list. Renumber then closes the gaps so the
  // indices run 1..n again.
  qDeleteAll(selected);
  Renumber();
  if (m_pList->topLevelItemCount() == 0) m_pStart->setEnabled(false);
}

void CMultiCompositeDlg::Renumber() {
  for (int row = 0; row < m_pList->GetItemCount(); ++row) m_pList->SetItemText(row, 0, QString::number(row + 1));
}

void CMultiCompositeDlg::SetBusy(bool busy) {
  m_pAdd->setEnabled(!busy);
  m_pDelete->setEnabled(!busy);
  m_pList->setEnabled(!busy);
  // Start comes back after a job only if rows remain.
  m_pStart->setEnabled(!busy && m_pList->topLevelItemCount() > 0);
  m_pBusyText->setVisible(busy);
  m_pProgress->setVisible(busy);
  if (busy) {
    m_pProgress->setValue(0);
    m_progressTimer.start(kProgressTickMs, this);
  } else {
    m_progressTimer.stop();
  }
}

void CMultiCompositeDlg::RunMerge() {
  // A second kRunMerge that arrives while a job runs, or with an empty list, is ignored.
  if (m_runner->Running() || m_pList->topLevelItemCount() == 0) return;
  std::vector<std::string> inputs;
  for (const QString& f : Files()) inputs.push_back(f.toStdString());
  // A list that cannot be written: nothing runs, and the box says why
  // (a temporary folder planted by another user, a full disk).
  std::string why;
  // An empty return means the list could not be written; the box adds the reason and no job
  // starts.
  const std::string list = exporter::WriteMergeList(inputs, &why);
  if (list.empty()) {
    ui::UiMessageBox(this, ui::LoadUiString(ui::kStrMergeFailed) + QLatin1Char('\n') + QString::fromStdString(why),
                     ui::LoadUiString(ui::kStrFinish));
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  exporter::LibraryJob job;
  // The output name comes from the output folder and the current local time.
  job.outputPath = exporter::MergeOutputPath(app::JoinOutputPath(m_strOutputFolder, ""), local);
  job.arguments = exporter::BuildMergeArguments(list, job.outputPath);
  // The runner deletes the list file after the job.
  job.removeAfter.push_back(list);
  const bool started = m_runner->Start(std::move(job), [this](const exporter::JobResult& r) {
    {
      std::lock_guard lock(m_resultLock);
      m_result = r;
    }
    PostWindowMessage(this, msg::kLibraryJobFinished);
  });
  if (!started) {
    // If the job never started, nothing else will delete the list file, so it is removed here.
    unlink(list.c_str());
    ui::UiMessageBox(this, ui::LoadUiString(ui::kStrMergeFailed), ui::LoadUiString(ui::kStrFinish));
    return;
  }
  SetBusy(true);
}

void CMultiCompositeDlg::MergeFinished() {
  // Leaving the busy state first stops the progress timer and re-enables the controls.
  SetBusy(false);
  exporter::JobResult r;
  {
    std::lock_guard lock(m_resultLock);
    r = m_result;
  }
  // When a close is pending, no result box is shown; the close is posted instead.
  if (m_bCloseWhenDone) {
    PostWindowMessage(this, msg::kCloseMerger);
    return;
  }
  if (r.outcome == exporter::JobOutcome::kDone) {
    m_strLastOutput = r.outputPath;
    ui::UiMessageBox(this, QStringLiteral("%1: %2").arg(ui::LoadUiString(ui::kStrMergeSaved), QString::fromStdString(r.outputPath)),
                     ui::LoadUiString(ui::kStrFinish));
  } else {
    ui::UiMessageBox(this, ui::LoadUiString(ui::kStrMergeFailed) + QLatin1Char('\n') + JobFailureReason(r.code),
                     ui::LoadUiString(ui::kStrFinish));
  }
}

void CMultiCompositeDlg::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_progressTimer.timerId()) {
    // Progress is cut down to a whole percent for the bar.
    m_pProgress->setValue(static_cast<int>(m_runner->Progress()));
    return;
  }
  CExportDialog::timerEvent(e);
}

void CMultiCompositeDlg::CloseClicked() {
  // The folder is saved even when the close is deferred until the job ends.
  if (!m_strOutputFolder.empty()) app::SaveOutputFolder(m_strOutputFolder);
  if (m_runner->Running()) {
    // The join is cut short; the window closes once it has ended.
    m_bCloseWhenDone = true;
    // Stop only asks the job to end. The window stays until MergeFinished sees m_bCloseWhenDone.
    m_runner->Stop();
    return;
  }
  // AcceptClose runs from the posted message, the same way a deferred close does.
  PostWindowMessage(this, msg::kCloseMerger);
}

bool CMultiCompositeDlg::OnWindowMessage(const WindowMessage& m) {
  switch (m.msg()) {
    case msg::kRunMerge:
      RunMerge();
      break;
    case msg::kLibraryJobFinished:
      MergeFinished();
      break;
    case msg::kCloseMerger:
      AcceptClose();
      break;
    default:
      break;
  }
  return true;
}

void CMultiCompositeDlg::keyPressEvent(QKeyEvent* e) {
  // The Delete key removes the selected rows, like the Delete button.
  if (e->key() == Qt::Key_Delete) {
    DeleteClicked();
    e->accept();
    return;
  }
  CExportDialog::keyPressEvent(e);
}

}  // namespace kuvo
