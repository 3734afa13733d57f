/*
 * Implements the flat-video export window. The constructor binds the conversion library, builds a
 * LibraryJobRunner over three of its calls and reads the keyframe path once. StartClicked claims
 * an output name, builds a reframe job from the preview's range and the size and quality choices,
 * and starts it on the worker. The worker's callback stores the JobResult under m_resultLock and
 * posts kLibraryJobFinished, so JobFinished runs on the window thread. While a job runs, a
 * one-second timer polls progress. m_bStopping keeps Start disabled from a Stop until the stopped
 * job reports back.
 */
#include "export/windows/flat_video_dlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QTimerEvent>

#include <cstdio>
#include <iterator>

#include "app/output_folder.h"
#include "export/output_name.h"
#include "export/reframe_job.h"
#include "export/windows/job_failure_text.h"
#include "export/windows/output_folder_choice.h"
#include "export/windows/transcode_preview_dlg.h"
#include "keyframes/path_json.h"
#include "render/view_modes.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"
#include "ui/kit/time_text.h"

namespace kuvo {

namespace {

constexpr int kProgressTickMs = 1000;

// The runner gets only the position callback, the transcode entry and the stop entry from the
// bound table.
exporter::ConversionCalls CallsOf(const engine::EngineTable& t) {
  return {t.setposition_callback, t.synth_trans, t.stop_transcoding};
}

}  // namespace

CFlatVideoDlg::CFlatVideoDlg(QWidget* parent, const QString& input, const std::string& pathJson)
    : WindowMessageReceiver(parent, ui::kStrFlatVideo, kWidth, kHeight), m_strInput(input), m_strPathJson(pathJson) {
  std::string error;
  // The path is read once. If it fails, m_bPathValid stays false, which keeps Start disabled and
  // makes StartClicked return early; the error text is not shown.
  m_bPathValid = keyframes::ReadViewPath(pathJson, &m_path, &error);
  m_binding = engine::BindEngine(&m_table);
  // A library that is not ready is only reported on the console. The runner is still built, its
  // Start then fails, and the box shows this same Describe text.
  if (!m_binding.conversion_ready) std::printf("flat video: %s\n", m_binding.Describe().c_str());
  m_runner = std::make_unique<exporter::LibraryJobRunner>(CallsOf(m_table));
  CreateControls();
  // Every later use relies on the folder ending with the separator, so a loaded folder gets one
  // here.
  m_strOutputFolder = WithSeparator(app::LoadOutputFolder());
  m_pFolderEdit->setText(QString::fromStdString(m_strOutputFolder));
  // These run after CreateControls because they write to its labels and buttons. With m_jobClock
  // not started yet, the first estimate is fed zero elapsed seconds.
  RefreshProgressTexts();
  ShowNextOutputName();
  m_pStop->setEnabled(false);
  ShowClipLength();
  if (!m_strInput.isEmpty()) m_pPreview->Load(m_strInput, false);
}

CFlatVideoDlg::~CFlatVideoDlg() {
  // The runner is reset here, before the mutex and result declared after it are destroyed, because
  // the worker's callback locks them.
  m_progressTimer.stop();
  m_runner.reset();
}

void CFlatVideoDlg::CreateControls() {
  auto* close = MakePictureButton(this, 1151, png::kConverterClose, ui::kStrClose);
  close->move(kWidth - 34, 0);
  connect(close, &QAbstractButton::clicked, this, &CFlatVideoDlg::CloseClicked);

  // What is exported: the part of the file picked in the preview, and the
  // path. The rows below the keys stand where the converter has them.
  m_pPreview = new CTranscodePreviewDlg(this);
  m_pPreview->setGeometry(10, 36, kWidth - 20, 330);

  constexpr int labelWidth = 118, fieldX = 130;
  const int row0 = 374;
  MakeLabel(this, 1181, ui::kStrKeysLabel)->setGeometry(10, row0, labelWidth, 28);
  m_pKeys = new QLabel(this);
  m_pKeys->setObjectName(QStringLiteral("1182"));
  // The planet mode takes one offset from kStrModeSphere and every other mode the other, so the
  // key-count text names the view.
  const int mode = m_path.mode == keyframes::PathMode::kPlanet ? kModePlanet : kModeTile;
  m_pKeys->setText(QFileInfo(m_strInput).fileName() + QStringLiteral(" - ") +
                   ui::LoadUiString(ui::kStrKeyCount).arg(m_path.keys.size()).arg(ui::LoadUiString(ui::kStrModeSphere + mode)));
  m_pKeys->setAccessibleName(m_pKeys->text());
  m_pKeys->setGeometry(fieldX, row0, kWidth - fieldX - 10, 28);

  const int row1 = 412;
  MakeLabel(this, 1183, ui::kStrPictureSize)->setGeometry(10, row1, labelWidth, 28);
  m_pSize = new QComboBox(this);
  m_pSize->setObjectName(QStringLiteral("1180"));
  m_pSize->setAccessibleName(ui::LoadUiString(ui::kStrPictureSize));
  // Item i shows kFlatSizePresets[i] with string kStrSizeLandscape + i, so StartClicked can read
  // the preset straight from the combo index.
  for (size_t i = 0; i < std::size(exporter::kFlatSizePresets); ++i) {
    const exporter::FrameSize s = exporter::kFlatSizePresets[i];
    m_pSize->addItem(ui::LoadUiString(ui::kStrSizeLandscape + static_cast<int>(i)).arg(s.width).arg(s.height));
  }
  m_pSize->setGeometry(fieldX, row1, 220, 28);
  m_pClipLength = MakeLabel(this, 1184, 0);
  m_pClipLength->setGeometry(fieldX + 240, row1, kWidth - fieldX - 250, 28);

  MakeLabel(this, 1169, ui::kStrVideoQuality)->setGeometry(10, row1 + 40, labelWidth, 28);
  m_pQuality = new QComboBox(this);
  m_pQuality->setObjectName(QStringLiteral("1097"));
  m_pQuality->setAccessibleName(ui::LoadUiString(ui::kStrVideoQuality));
  for (int id : {ui::kStrQualityLow, ui::kStrQualityMedium, ui::kStrQualityHigh}) m_pQuality->addItem(ui::LoadUiString(id));
  // Medium is the default; StartClicked casts the index directly to exporter::Quality, so the item
  // order must match that enum.
  m_pQuality->setCurrentIndex(1);
  m_pQuality->setGeometry(fieldX, row1 + 40, 140, 28);

  const int row3 = 492;
  MakeLabel(this, 1170, ui::kStrOutputPath)->setGeometry(10, row3, labelWidth, 28);
  m_pFolderEdit = new QLineEdit(this);
  m_pFolderEdit->setObjectName(QStringLiteral("1046"));
  m_pFolderEdit->setAccessibleName(ui::LoadUiString(ui::kStrOutputPath));
  m_pFolderEdit->setGeometry(fieldX, row3, kWidth - fieldX - 108, 28);
  connect(m_pFolderEdit, &QLineEdit::editingFinished, this, [this] {
    // A typed folder gets the separator too, and the predicted name follows it.
    m_strOutputFolder = WithSeparator(m_pFolderEdit->text().toStdString());
    ShowNextOutputName();
  });
  m_pBrowse = MakeTextButton(this, 1152, ui::kStrBrowse, png::kConverterBrowse);
  m_pBrowse->move(kWidth - 10 - 88, row3);
  connect(m_pBrowse, &QAbstractButton::clicked, this, &CFlatVideoDlg::Browse);

  const int row4 = 532;
  MakeLabel(this, 1171, ui::kStrOutputName)->setGeometry(10, row4, labelWidth, 28);
  m_pNameEdit = new QLineEdit(this);
  m_pNameEdit->setObjectName(QStringLiteral("1047"));
  m_pNameEdit->setAccessibleName(ui::LoadUiString(ui::kStrOutputName));
  // The name field is read-only because its text is always derived from the input and folder.
  m_pNameEdit->setReadOnly(true);
  m_pNameEdit->setGeometry(fieldX, row4, kWidth - fieldX - 108, 28);
  m_pOpenDir = MakeTextButton(this, 1153, ui::kStrOpenDir, png::kConverterOpenDir);
  m_pOpenDir->move(kWidth - 10 - 88, row4);
  connect(m_pOpenDir, &QAbstractButton::clicked, this, &CFlatVideoDlg::OpenOutputFolder);

  const int row5 = 588;
  m_pStart = MakeTextButton(this, 1157, ui::kStrStart, png::kConverterStart);
  m_pStart->move(10, row5);
  m_pStop = MakeTextButton(this, 1048, ui::kStrStop, png::kConverterStop);
  m_pStop->move(108, row5);
  connect(m_pStart, &QAbstractButton::clicked, this, &CFlatVideoDlg::StartClicked);
  connect(m_pStop, &QAbstractButton::clicked, this, &CFlatVideoDlg::StopClicked);
  m_pProgress = MakeLabel(this, 1162, 0);
  m_pProgress->setGeometry(214, row5, 200, 28);
  m_pTimeLeft = MakeLabel(this, 1163, 0);
  m_pTimeLeft->setGeometry(420, row5, kWidth - 430, 28);
}

void CFlatVideoDlg::ShowNextOutputName() {
  const QString name = QFileInfo(m_strInput).fileName();
  // With no input the name is empty, which keeps Start disabled. Otherwise BuildOutputName
  // predicts the name the next job would take.
  const std::string output =
      name.isEmpty() ? std::string()
                     : exporter::BuildOutputName(m_strOutputFolder, name.toStdString(), exporter::OutputKind::kFlatVideo);
  m_pNameEdit->setText(QFileInfo(QString::fromStdString(output)).fileName());
  // Start is enabled only when no job runs, no stop is pending, the path is valid and a name could
  // be built.
  m_pStart->setEnabled(!m_runner->Running() && !m_bStopping && m_bPathValid && !output.empty());
}

void CFlatVideoDlg::Browse() {
  if (!ChooseOutputFolder(this, &m_strOutputFolder)) return;
  m_pFolderEdit->setText(QString::fromStdString(m_strOutputFolder));
  ShowNextOutputName();
}

bool CFlatVideoDlg::OpenOutputFolder() { return kuvo::OpenOutputFolder(this, m_strOutputFolder); }

void CFlatVideoDlg::EnableControls(bool enable) {
  // The preview too: the range shown stays the job's, and playing it would
  // take the cores the job decodes on.
  for (QWidget* w : std::initializer_list<QWidget*>{m_pPreview, m_pSize, m_pQuality, m_pFolderEdit, m_pBrowse}) {
    w->setEnabled(enable);
  }
}

std::optional<exporter::TimeRange> CFlatVideoDlg::ChosenRange() const {
  const int lower = m_pPreview->Lower(), upper = m_pPreview->Upper();
  // Either no known length or an untouched 0–100 percent range means the whole clip. Any other
  // range is turned into milliseconds from the percentages and the clip length.
  if (m_pPreview->LengthMs() == CTranscodePreviewDlg::kUnknownLength || (lower == 0 && upper == 100)) {
    return std::nullopt;
  }
  return exporter::RangeFromPercent(lower, upper, m_pPreview->LengthMs());
}

QString CFlatVideoDlg::ClipLengthText() const { return m_pClipLength->text(); }

void CFlatVideoDlg::ShowClipLength() {
  const int64_t length = m_pPreview->LengthMs();
  const std::optional<exporter::TimeRange> range = ChosenRange();
  // An unknown length shows nothing. Otherwise the label shows the chosen range's length, or the
  // whole clip's length when no range is chosen.
  m_pClipLength->setText(length == CTranscodePreviewDlg::kUnknownLength
                             ? QString()
                             : ui::LoadUiString(ui::kStrClipLength)
                                   .arg(QString::fromStdString(ui::FormatClockTenths(range ? range->lengthMs : length))));
  m_pClipLength->setAccessibleName(m_pClipLength->text());
}

void CFlatVideoDlg::StartClicked() {
  // Start is ignored while a job or a stop is pending, or when the path is invalid, even if the
  // button were somehow enabled.
  if (m_runner->Running() || m_bStopping || !m_bPathValid) return;
  if (!FolderExists(m_strOutputFolder)) {
    ui::UiMessageBox(this, ui::LoadUiString(ui::kStrOutputPathMissing));
    return;
  }
  exporter::LibraryJob job;
  // Held until the job ends, so that another export or convert meanwhile
  // takes the next number.
  auto claim = std::make_shared<OutputNameClaim>();
  std::string why;
  const std::string output = exporter::ClaimOutputName(m_strOutputFolder, m_strInput.toStdString(),
                                                       exporter::OutputKind::kFlatVideo, claim.get(), &why);
  // An empty result means no name could be claimed. The reason goes to stderr and the box shows
  // only the create-output text.
  if (output.empty()) {
    std::fprintf(stderr, "flat video: %s\n", why.c_str());
    ui::UiMessageBox(this, VideoJobFailureText(KUVO_CONVERT_ERR_CREATE_OUTPUT, QString()));
    return;
  }
  exporter::ReframeRequest request;
  request.input = m_strInput.toStdString();
  request.output = output;
  request.pathJson = m_strPathJson;
  // std::max guards against an index of -1 from an empty combo.
  request.size = exporter::kFlatSizePresets[std::max(0, m_pSize->currentIndex())];
  request.quality = static_cast<exporter::Quality>(m_pQuality->currentIndex());
  // Replacing is required because the claimed name already has a placeholder file standing under
  // it.
  request.replaceExisting = true;  // the claim's placeholder stands under the name
  if (const std::optional<exporter::TimeRange> range = ChosenRange()) {
    request.startMs = range->startMs;
    request.lengthMs = range->lengthMs;
  }
  job = exporter::BuildReframeJob(request);
  job.claim = std::move(claim);

  // The preview is paused before the job so playback does not compete with the job for the
  // decoder.
  m_pPreview->PauseIfPlaying();
  m_fProgress = 0;
  m_estimate.Reset();
  m_jobClock.start();
  // The callback runs on the worker thread. It only copies the result under the lock and posts a
  // message; all window work happens in JobFinished.
  const bool started = m_runner->Start(std::move(job), [this](const exporter::JobResult& r) {
    {
      std::lock_guard lock(m_resultLock);
      m_result = r;
    }
    PostWindowMessage(this, msg::kLibraryJobFinished);
  });
  // A start that fails means the library is not bound. The controls stay as they were and the box
  // shows the binding report.
  if (!started) {
    ui::UiMessageBox(this, VideoJobFailureText(kJobLibraryMissing, QString::fromStdString(m_binding.Describe())));
    return;
  }
  // The claimed name is shown, because another export may have taken the predicted number
  // meanwhile.
  m_pNameEdit->setText(QFileInfo(QString::fromStdString(output)).fileName());
  m_progressTimer.start(kProgressTickMs, this);
  m_pStart->setEnabled(false);
  m_pStop->setEnabled(true);
  EnableControls(false);
  RefreshProgressTexts();
}

void CFlatVideoDlg::StopClicked() {
  // Stop does nothing when idle. The timer stops first so no late tick rewrites the reset
  // progress.
  if (!m_runner->Running()) return;
  m_progressTimer.stop();
  // m_bStopping keeps Start off until JobFinished clears it, so no new job can start while the old
  // one is still winding down.
  m_bStopping = true;
  m_runner->Stop();
  m_fProgress = 0;
  m_estimate.Reset();
  RefreshProgressTexts();
  m_pStart->setEnabled(false);  // again once the stopped job has ended
  m_pStop->setEnabled(false);
}

void CFlatVideoDlg::JobFinished() {
  m_progressTimer.stop();
  m_bStopping = false;
  exporter::JobResult r;
  {
    std::lock_guard lock(m_resultLock);
    r = m_result;
  }
  // Progress reads 100 only for a finished job. Any other outcome resets both the progress and the
  // estimate.
  const bool done = r.outcome == exporter::JobOutcome::kDone;
  m_fProgress = done ? 100.0f : 0.0f;
  if (!done) m_estimate.Reset();
  RefreshProgressTexts();
  EnableControls(true);
  m_pStop->setEnabled(false);
  // ShowNextOutputName runs after m_bStopping is cleared and the runner has ended, so Start can be
  // enabled again here.
  ShowNextOutputName();
  // No box appears while the window is closing or after a Stop the user asked for.
  if (CloseAccepted() || r.outcome == exporter::JobOutcome::kStopped) return;
  if (done) {
    m_strLastOutput = r.outputPath;
    if (ui::UiMessageBox(this, ui::LoadUiString(ui::kStrAskOpenOutputDir), ui::LoadUiString(ui::kStrFinish),
                         ui::BoxButtons::kOkCancel) == ui::kBoxOk) {
      OpenOutputFolder();
    }
  } else {
    ui::UiMessageBox(this, VideoJobFailureText(r.code, QString::fromStdString(m_binding.Describe())));
  }
}

QString CFlatVideoDlg::ProgressText() const { return m_pProgress->text(); }
QString CFlatVideoDlg::TimeLeftText() const { return m_pTimeLeft->text(); }

void CFlatVideoDlg::RefreshProgressTexts() {
  // Elapsed time is passed in whole seconds. Before the first job the clock is invalid, so zero is
  // passed.
  m_estimate.Update(m_fProgress, m_jobClock.isValid() ? m_jobClock.elapsed() / 1000 : 0);
  m_pProgress->setText(JobProgressText(m_fProgress));
  m_pTimeLeft->setText(JobTimeLeftText(m_estimate.SecondsLeft()));
}

void CFlatVideoDlg::CloseClicked() {
  // Closing during a job asks first. Cancel keeps both the window and the job; OK stops the job
  // and waits up to kStopGrace for it.
  if (m_runner->Running()) {
    if (ui::UiMessageBox(this, ui::LoadUiString(ui::kStrAskCancelStitching), QString(), ui::BoxButtons::kOkCancel) !=
        ui::kBoxOk) {
      return;
    }
    m_progressTimer.stop();
    m_runner->StopAndWait(exporter::LibraryJobRunner::kStopGrace);
  }
  // An empty folder is not saved, so a blank field does not overwrite the stored folder.
  if (!m_strOutputFolder.empty()) app::SaveOutputFolder(m_strOutputFolder);
  // The preview is asked to stop its playback before the window goes.
  m_pPreview->RequestStop();
  AcceptClose();
}

void CFlatVideoDlg::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_progressTimer.timerId()) {
    // Progress is polled from the runner on each one-second tick instead of being pushed by the
    // worker.
    m_fProgress = m_runner->Progress();
    RefreshProgressTexts();
    return;
  }
  CExportDialog::timerEvent(e);
}

bool CFlatVideoDlg::OnWindowMessage(const WindowMessage& m) {
  // Each message is checked on its own. Every message is reported as handled, including unknown
  // ones.
  if (m.msg() == msg::kLibraryJobFinished) JobFinished();
  if (m.msg() == msg::kTrimRangeChanged) ShowClipLength();
  return true;
}

void RunFlatVideoExport(QWidget* owner, const QString& file, const std::string& pathJson) {
  CFlatVideoDlg dialog(owner, file, pathJson);
  // The dialog is centred over the owner, runs modally, and is destroyed when exec returns.
  if (owner) dialog.move(owner->geometry().center() - dialog.rect().center());
  dialog.exec();
}

}  // namespace kuvo
