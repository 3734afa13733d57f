#include "export/windows/multi_composite_dlg.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QAbstractButton>
#include <QTimerEvent>
#include <QTreeWidget>

#include <unistd.h>

#include <ctime>

#include "app/output_folder.h"
#include "calibration/spherical_metadata.h"
#include "export/job_arguments.h"
#include "export/merge_files.h"
#include "export/windows/upload_dlg.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"

namespace kuvo {

namespace {
constexpr int kColumnWidth = 240;
constexpr int kProgressTickMs = 250;
}  // namespace

CMultiCompositeDlg::CMultiCompositeDlg(QWidget* parent) : CExportDialog(parent, 202, kWidth, kHeight) {
  engine::BindEngine(&m_table);
  m_runner = std::make_unique<exporter::LibraryJobRunner>(
      exporter::ConversionCalls{m_table.setposition_callback, m_table.synth_trans, m_table.stop_transcoding});
  m_strOutputFolder = app::LoadOutputFolder();

  auto* minimise = MakeStripButton(this, 1172, QStringLiteral("\u2212"), 652);
  minimise->setGeometry(kWidth - 68, 2, 30, 27);
  auto* close = MakeStripButton(this, 1173, QStringLiteral("\u00d7"), 651);
  close->setGeometry(kWidth - 36, 2, 30, 27);
  connect(minimise, &QAbstractButton::clicked, this, [this] {
    if (parentWidget()) {
      PostWindowMessage(parentWidget(), msg::kMinimise);
    } else {
      showMinimized();
    }
  });
  connect(close, &QAbstractButton::clicked, this, &CMultiCompositeDlg::CloseClicked);

  m_pList = new QTreeWidget(this);
  m_pList->setObjectName(QStringLiteral("1119"));
  m_pList->setAccessibleName(ui::LoadUiString(500));
  m_pList->setRootIsDecorated(false);
  m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_pList->setHeaderLabels({ui::LoadUiString(499), ui::LoadUiString(500)});
  m_pList->header()->resizeSection(0, kColumnWidth / 3);
  m_pList->header()->setStretchLastSection(true);
  m_pList->setStyleSheet(QStringLiteral("QTreeWidget { background: white; }"));
  m_pList->setGeometry(10, 40, kWidth - 20, 340);

  m_pAdd = MakeButton(this, 1174, 497);
  m_pAdd->setGeometry(10, 392, 110, 34);
  m_pDelete = MakeButton(this, 1175, 498);
  m_pDelete->setGeometry(130, 392, 110, 34);
  m_pStart = MakeButton(this, 1177, 466);
  m_pStart->setGeometry(kWidth - 120, 392, 110, 34);
  m_pStart->setEnabled(false);
  connect(m_pAdd, &QAbstractButton::clicked, this, &CMultiCompositeDlg::AddClicked);
  connect(m_pDelete, &QAbstractButton::clicked, this, &CMultiCompositeDlg::DeleteClicked);
  connect(m_pStart, &QAbstractButton::clicked, this, [this] { PostWindowMessage(this, msg::kRunMerge); });

  m_pBusyText = MakeLabel(this, 1178, 650);
  m_pBusyText->setGeometry(10, 436, 110, 30);
  m_pProgress = new QProgressBar(this);
  m_pProgress->setObjectName(QStringLiteral("1179"));
  m_pProgress->setAccessibleName(ui::LoadUiString(650));
  m_pProgress->setRange(0, 100);
  m_pProgress->setGeometry(130, 440, kWidth - 140, 22);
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
  for (int i = 0; i < m_pList->topLevelItemCount(); ++i) files << m_pList->topLevelItem(i)->text(1);
  return files;
}

void CMultiCompositeDlg::AddClicked() {
  QFileDialog dialog(this, ui::LoadUiString(667));
  dialog.setObjectName(QStringLiteral("addFiles"));
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters({ui::LoadUiString(668), ui::LoadUiString(669)});
  if (dialog.exec() != QDialog::Accepted) return;
  AddFiles(dialog.selectedFiles());
  activateWindow();
}

void CMultiCompositeDlg::AddFiles(const QStringList& paths) {
  for (const QString& path : paths) {
    if (!IsStitchedMp4(path.toUtf8().constData())) {
      ui::UiMessageBox(this, QStringLiteral("%1\n%2: %3").arg(ui::LoadUiString(495), ui::LoadUiString(496), path));
      continue;
    }
    auto* row = new QTreeWidgetItem(m_pList);
    row->setText(0, QString::number(m_pList->topLevelItemCount()));
    row->setText(1, path);
  }
  m_pStart->setEnabled(m_pList->topLevelItemCount() > 0 && !m_runner->Running());
}

void CMultiCompositeDlg::DeleteClicked() {
  const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
  if (selected.isEmpty()) {
    ui::UiMessageBox(this, ui::LoadUiString(489));
    return;
  }
  qDeleteAll(selected);
  Renumber();
  if (m_pList->topLevelItemCount() == 0) m_pStart->setEnabled(false);
}

void CMultiCompositeDlg::Renumber() {
  for (int i = 0; i < m_pList->topLevelItemCount(); ++i) m_pList->topLevelItem(i)->setText(0, QString::number(i + 1));
}

void CMultiCompositeDlg::SetBusy(bool busy) {
  m_pAdd->setEnabled(!busy);
  m_pDelete->setEnabled(!busy);
  m_pList->setEnabled(!busy);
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
  if (m_runner->Running() || m_pList->topLevelItemCount() == 0) return;
  std::vector<std::string> inputs;
  for (const QString& f : Files()) inputs.push_back(f.toStdString());
  // A list that cannot be written: nothing runs and nothing is said.
  const std::string list = exporter::WriteMergeList(inputs);
  if (list.empty()) return;
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  exporter::LibraryJob job;
  job.outputPath = exporter::MergeOutputPath(app::JoinOutputPath(m_strOutputFolder, ""), local);
  job.arguments = exporter::BuildMergeArguments(list, job.outputPath);
  job.removeAfter.push_back(list);
  const bool started = m_runner->Start(std::move(job), [this](const exporter::JobResult& r) {
    {
      std::lock_guard lock(m_resultLock);
      m_result = r;
    }
    PostWindowMessage(this, msg::kLibraryJobFinished);
  });
  if (!started) {
    unlink(list.c_str());
    ui::UiMessageBox(this, ui::LoadUiString(494), ui::LoadUiString(304));
    return;
  }
  SetBusy(true);
}

void CMultiCompositeDlg::MergeFinished() {
  SetBusy(false);
  exporter::JobResult r;
  {
    std::lock_guard lock(m_resultLock);
    r = m_result;
  }
  if (m_bCloseWhenDone) {
    PostWindowMessage(this, msg::kCloseMerger);
    return;
  }
  if (r.outcome == exporter::JobOutcome::kDone) {
    m_strLastOutput = r.outputPath;
    ui::UiMessageBox(this, QStringLiteral("%1: %2").arg(ui::LoadUiString(493), QString::fromStdString(r.outputPath)),
                     ui::LoadUiString(304));
  } else {
    ui::UiMessageBox(this, ui::LoadUiString(494), ui::LoadUiString(304));
  }
}

void CMultiCompositeDlg::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_progressTimer.timerId()) {
    m_pProgress->setValue(static_cast<int>(m_runner->Progress()));
    return;
  }
  CExportDialog::timerEvent(e);
}

void CMultiCompositeDlg::CloseClicked() {
  if (!m_strOutputFolder.empty()) app::SaveOutputFolder(m_strOutputFolder);
  if (m_runner->Running()) {
    // The join is cut short; the window closes once it has ended.
    m_bCloseWhenDone = true;
    m_runner->Stop();
    return;
  }
  PostWindowMessage(this, msg::kCloseMerger);
}

bool CMultiCompositeDlg::event(QEvent* e) {
  if (const WindowMessage* m = AsWindowMessage(e)) {
    switch (m->msg()) {
      case msg::kRunMerge:
        RunMerge();
        break;
      case msg::kLibraryJobFinished:
        MergeFinished();
        break;
      case msg::kCloseMerger:
        m_bCloseAccepted = true;
        done(QDialog::Accepted);
        break;
      default:
        break;
    }
    return true;
  }
  return CExportDialog::event(e);
}

void CMultiCompositeDlg::closeEvent(QCloseEvent* e) {
  if (m_bCloseAccepted) {
    CExportDialog::closeEvent(e);
    return;
  }
  e->ignore();
  CloseClicked();
}

void CMultiCompositeDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    CloseClicked();
    e->accept();
    return;
  }
  if (e->key() == Qt::Key_Delete) {
    DeleteClicked();
    e->accept();
    return;
  }
  CExportDialog::keyPressEvent(e);
}

}  // namespace kuvo
