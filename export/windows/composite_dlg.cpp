/*
 * Qt window that converts one input, a video or a photo, into a file in the chosen output folder,
 * with a preview, a rotation, a quality and a trim range. Start checks the input and then posts a
 * window message. A video job is handed to LibraryJobRunner, whose finish callback stores the
 * result under m_resultLock and posts kLibraryJobFinished, so JobFinished reads it on the window's
 * thread. Meanwhile a one-second timer polls progress. Photos are stitched in the message handler
 * itself. m_bJobQueued links Start, Stop and Close: clearing it before the posted message is
 * handled keeps the job from beginning.
 */
#include "export/windows/composite_dlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QRadioButton>
#include <QTimerEvent>


#include <cstdio>

#include "app/output_folder.h"
#include "calibration/spherical_metadata.h"
#include "export/input_check.h"
#include "export/job_arguments.h"
#include "export/output_name.h"
#include "export/windows/job_failure_text.h"
#include "export/windows/multi_composite_dlg.h"
#include "export/windows/output_folder_choice.h"
#include "export/windows/transcode_preview_dlg.h"
#include "export/windows/upload_dlg.h"
#include "stitch/stitch_jpeg.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"

namespace kuvo {

namespace {

// One poll a second, the pace at which TimeLeftEstimate counts down between percent changes.
constexpr int kProgressTickMs = 1000;

// Rotation buttons and their marks, in the order UP, DOWN, LEFT, RIGHT.
struct RotationControl {
  int buttonId;
  int markId;
  // Handed to ChooseRotation and kept in m_nRotation for the job: UP 0, DOWN 180, LEFT 270, RIGHT
  // 90.
  int degrees;
  int nameId;
  png::ButtonImages images;
};
// Index i matches m_apRotation[i] and m_apMarks[i]. The names are taken as consecutive string ids
// starting at kStrRotateUp.
constexpr RotationControl kRotations[4] = {
    {1033, 1167, 0, ui::kStrRotateUp, png::kRotateUp},
    {1034, 1164, 180, ui::kStrRotateUp + 1, png::kRotateDown},
    {1035, 1165, 270, ui::kStrRotateUp + 2, png::kRotateLeft},
    {1036, 1168, 90, ui::kStrRotateUp + 3, png::kRotateRight}};

exporter::ConversionCalls CallsOf(const engine::EngineTable& t) {
  return {t.setposition_callback, t.synth_trans, t.stop_transcoding};
}

}  // namespace

// The runner is built from m_table after BindEngine fills it. The controls exist before the saved
// folder is put in the edit. Start and Stop stay off until an input gives an output name.
CCompositeDlg::CCompositeDlg(QWidget* parent) : WindowMessageReceiver(parent, ui::kStrConverter, kWidth, kHeight) {
  // Only the conversion library's entries are needed here; a missing
  // library shows as a failed job, not as a refusal to open.
  m_binding = engine::BindEngine(&m_table);
  if (!m_binding.conversion_ready) std::printf("converter: %s\n", m_binding.Describe().c_str());
  m_runner = std::make_unique<exporter::LibraryJobRunner>(CallsOf(m_table));
  CreateControls();
  m_strOutputFolder = app::LoadOutputFolder();
  m_pFolderEdit->setText(QString::fromStdString(m_strOutputFolder));
  RefreshProgressTexts();
  m_pStart->setEnabled(false);
  m_pStop->setEnabled(false);
}

CCompositeDlg::~CCompositeDlg() {
  // Stopped first so that no tick polls the runner while it is torn down.
  m_progressTimer.stop();
  // Bounded: a library that does not come back never keeps the window.
  m_runner.reset();
}

void CCompositeDlg::CreateControls() {
  auto* minimise = MakePictureButton(this, 1154, png::kConverterMin, ui::kStrMinimise);
  minimise->move(kWidth - 66, 0);
  auto* close = MakePictureButton(this, 1151, png::kConverterClose, ui::kStrClose);
  close->move(kWidth - 34, 0);
  // Minimising goes through a posted message, so OnWindowMessage can hand it to the parent window
  // when there is one.
  connect(minimise, &QAbstractButton::clicked, this, [this] { PostWindowMessage(this, msg::kMinimise); });
  connect(close, &QAbstractButton::clicked, this, &CCompositeDlg::CloseClicked);

  m_pPreview = new CTranscodePreviewDlg(this);
  m_pPreview->setGeometry(10, 36, kWidth - 20, 330);

  // The marks as discs in the buttons' face, so that the unchosen ones
  // show on the dark body too.
  QPalette markLook = ui::KitPalette();
  markLook.setColor(QPalette::Base, ui::kLookTrack);
  markLook.setColor(QPalette::Text, ui::kLookTitle);
  const int row1 = 376;
  m_pOpen = MakeTextButton(this, 1005, ui::kStrOpen, png::kConverterOpen);
  m_pOpen->move(10, row1 + 10);
  connect(m_pOpen, &QAbstractButton::clicked, this, &CCompositeDlg::ChooseInput);
  MakeLabel(this, 1166, ui::kStrSelectRotation)->setGeometry(110, row1 + 10, 190, 28);
  for (int i = 0; i < 4; ++i) {
    const RotationControl& r = kRotations[i];
    m_apRotation[i] = MakePictureButton(this, r.buttonId, r.images, r.nameId);
    // Buttons sit 70 pixels apart; each mark sits 16 pixels in from its button and 50 below it.
    m_apRotation[i]->move(310 + i * 70, row1);
    m_apMarks[i] = new QRadioButton(this);
    m_apMarks[i]->setPalette(markLook);
    m_apMarks[i]->setObjectName(QString::number(r.markId));
    m_apMarks[i]->setAccessibleName(ui::LoadUiString(r.nameId));
    m_apMarks[i]->setGeometry(310 + i * 70 + 16, row1 + 50, 20, 20);
    connect(m_apRotation[i], &QAbstractButton::clicked, this, [this, r] { ChooseRotation(r.degrees); });
    // The button and the mark both choose the rotation. ChooseRotation then checks the mark whose
    // degrees match.
    connect(m_apMarks[i], &QRadioButton::clicked, this, [this, r] { ChooseRotation(r.degrees); });
  }
  m_apMarks[0]->setChecked(true);

  const int row2 = 452;
  MakeLabel(this, 1169, ui::kStrVideoQuality)->setGeometry(10, row2, 118, 28);
  m_pQuality = new QComboBox(this);
  m_pQuality->setObjectName(QStringLiteral("1097"));
  m_pQuality->setAccessibleName(ui::LoadUiString(ui::kStrVideoQuality));
  for (int id : {ui::kStrQualityLow, ui::kStrQualityMedium, ui::kStrQualityHigh}) {
    m_pQuality->addItem(ui::LoadUiString(id));
  }
  // The index is later cast to exporter::Quality and passed to StitchJpeg, so the items keep the
  // order low, medium, high. Index 1 is medium.
  m_pQuality->setCurrentIndex(1);
  m_pQuality->setGeometry(130, row2, 140, 28);
  m_pUploadButton = MakePictureButton(this, 1066, png::kConverterUpload, ui::kStrUpload);
  m_pUploadButton->move(kWidth - 10 - 88 - 10 - 30, row2 - 1);
  m_pMerge = MakeTextButton(this, 1006, ui::kStrMerge, png::kConverterMerge);
  m_pMerge->move(kWidth - 10 - 88, row2);
  connect(m_pUploadButton, &QAbstractButton::clicked, this, [this] { m_pUpload->Toggle(); });
  connect(m_pMerge, &QAbstractButton::clicked, this, [this] {
    // The preview stops before the merger opens, which OnWindowMessage runs modally.
    m_pPreview->RequestStop();
    PostWindowMessage(this, msg::kOpenMerger);
  });

  const int row3 = 492;
  MakeLabel(this, 1170, ui::kStrOutputPath)->setGeometry(10, row3, 118, 28);
  m_pFolderEdit = new QLineEdit(this);
  m_pFolderEdit->setObjectName(QStringLiteral("1046"));
  m_pFolderEdit->setAccessibleName(ui::LoadUiString(ui::kStrOutputPath));
  m_pFolderEdit->setGeometry(130, row3, kWidth - 130 - 108, 28);
  // A folder typed by hand counts once editing ends.
  connect(m_pFolderEdit, &QLineEdit::editingFinished, this, [this] {
    // WithSeparator gives the folder a trailing separator before the name is rebuilt from it.
    m_strOutputFolder = WithSeparator(m_pFolderEdit->text().toStdString());
    RefreshOutputName();
  });
  m_pBrowse = MakeTextButton(this, 1152, ui::kStrBrowse, png::kConverterBrowse);
  m_pBrowse->move(kWidth - 10 - 88, row3);
  connect(m_pBrowse, &QAbstractButton::clicked, this, &CCompositeDlg::Browse);

  const int row4 = 532;
  MakeLabel(this, 1171, ui::kStrOutputName)->setGeometry(10, row4, 118, 28);
  m_pNameEdit = new QLineEdit(this);
  m_pNameEdit->setObjectName(QStringLiteral("1047"));
  m_pNameEdit->setAccessibleName(ui::LoadUiString(ui::kStrOutputName));
  // Only shows the computed name; the job claims its own name when it runs.
  m_pNameEdit->setReadOnly(true);
  m_pNameEdit->setGeometry(130, row4, kWidth - 130 - 108, 28);
  m_pOpenDir = MakeTextButton(this, 1153, ui::kStrOpenDir, png::kConverterOpenDir);
  m_pOpenDir->move(kWidth - 10 - 88, row4);
  connect(m_pOpenDir, &QAbstractButton::clicked, this, &CCompositeDlg::OpenDir);

  const int row5 = 588;
  m_pStart = MakeTextButton(this, 1157, ui::kStrStart, png::kConverterStart);
  m_pStart->move(10, row5);
  m_pStop = MakeTextButton(this, 1048, ui::kStrStop, png::kConverterStop);
  m_pStop->move(108, row5);
  connect(m_pStart, &QAbstractButton::clicked, this, &CCompositeDlg::StartClicked);
  connect(m_pStop, &QAbstractButton::clicked, this, &CCompositeDlg::StopClicked);
  m_pProgress = MakeLabel(this, 1162, 0);
  m_pProgress->setGeometry(214, row5, 200, 28);
  m_pTimeLeft = MakeLabel(this, 1163, 0);
  m_pTimeLeft->setGeometry(420, row5, kWidth - 430, 28);

  // Last, so that it lies over the controls when shown: beside the button
  // that shows it, below the video area (a GL window that nothing drawn by
  // the widgets can cover).
  m_pUpload = new CUploadDlg(this);
  // Its right edge sits six pixels left of the upload button and its top four pixels under the
  // preview.
  m_pUpload->move(m_pUploadButton->x() - 6 - CUploadDlg::kWidth, m_pPreview->geometry().bottom() + 4);
}

void CCompositeDlg::Preset(const QString& path, bool image) {
  // Ignored while a job runs, so the running job's input and settings stay as shown.
  if (path.isEmpty() || m_runner->Running()) return;
  m_bPreset = true;
  SetInput(path, image);
}

void CCompositeDlg::SetInput(const QString& path, bool image) {
  m_strInput = path;
  m_bImage = image;
  RefreshOutputName();
  m_pPreview->Load(path, image);
}

void CCompositeDlg::ChooseInput() {
  // Drivers without a usable GL context cannot share it with the dialog.
  if (m_pPreview->GLLevel() < 2) m_pPreview->RequestStop();
  QFileDialog dialog(this, ui::LoadUiString(ui::kStrOpen));
  dialog.setObjectName(QStringLiteral("openInput"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(ui::LoadUiString(ui::kStrOpenableFilesFilter));
  if (!m_strInput.isEmpty()) dialog.setDirectory(QFileInfo(m_strInput).absolutePath());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  // exec runs an event loop, so a posted job may have started while the file dialog was open. The
  // choice is then dropped.
  if (m_runner->Running()) return;
  SetInput(path, IsStillImagePath(path.toUtf8().constData()));
}

void CCompositeDlg::RefreshOutputName() {
  // Any change of input, folder, rotation or trim starts from zero progress, with Stop off.
  m_fProgress = 0;
  ShowNextOutputName();
  m_pStop->setEnabled(false);
  RefreshProgressTexts();
}

void CCompositeDlg::ShowNextOutputName() {
  const QString name = QFileInfo(m_strInput).fileName();
  if (name.isEmpty()) return;
  // Only computed, not claimed. When the job runs, ClaimOutputName may land on a higher number if
  // another job took this one meanwhile.
  const std::string output = exporter::BuildOutputName(
      m_strOutputFolder, name.toStdString(), m_bImage ? exporter::OutputKind::kPhoto : exporter::OutputKind::kVideo);
  m_pNameEdit->setText(QFileInfo(QString::fromStdString(output)).fileName());
  // Reached only when the input has a file name, so Start turns on only for a chosen file with no
  // job running.
  m_pStart->setEnabled(!m_runner->Running());
}

void CCompositeDlg::ChooseRotation(int degrees) {
  if (m_runner->Running()) return;
  RefreshOutputName();
  // The mark with matching degrees is checked and the others are cleared.
  for (int i = 0; i < 4; ++i) m_apMarks[i]->setChecked(kRotations[i].degrees == degrees);
  m_nRotation = degrees;
}

void CCompositeDlg::Browse() {
  if (!ChooseOutputFolder(this, &m_strOutputFolder)) return;
  m_pFolderEdit->setText(QString::fromStdString(m_strOutputFolder));
  RefreshOutputName();
}

bool CCompositeDlg::OpenOutputFolder() { return kuvo::OpenOutputFolder(this, m_strOutputFolder); }

void CCompositeDlg::OpenDir() { OpenOutputFolder(); }

void CCompositeDlg::StartClicked() {
  if (m_strInput.isEmpty() || m_runner->Running()) return;
  const exporter::InputCheck check = exporter::CheckConvertInput(m_strInput.toStdString(), m_bImage);
  // A nonzero result refuses the job. The verdict chooses between the already-stitched,
  // out-of-memory and general messages.
  if (check.result != 0) {
    int text = ui::kStrNotQualified;
    if (check.verdict == exporter::InputVerdict::kAlreadyStitched) text = ui::kStrAlreadyStitched;
    if (check.verdict == exporter::InputVerdict::kOutOfMemory) text = ui::kStrOutOfMemory;
    ui::UiMessageBox(this, ui::LoadUiString(text));
    return;
  }
  if (!FolderExists(m_strOutputFolder)) {
    ui::UiMessageBox(this, ui::LoadUiString(ui::kStrOutputPathMissing));
    return;
  }
  m_bStreamCopy = check.streamCopy;
  // Only video jobs are queued, so only they can be called off by Stop or Close before the posted
  // message runs. A photo has no Stop.
  m_bJobQueued = !m_bImage;
  m_pStart->setEnabled(false);
  m_pStop->setEnabled(!m_bImage);
  PostWindowMessage(this, m_bImage ? msg::kRunPhotoJob : msg::kRunVideoJob);
  // Controls stay off until JobFinished, the queued branch of StopClicked, or RunPhotoJob turns
  // them on again.
  EnableControls(false);
}

void CCompositeDlg::EnableControls(bool enable) {
  m_pOpen->setEnabled(enable);
  for (QAbstractButton* b : m_apRotation) b->setEnabled(enable);
  for (QRadioButton* r : m_apMarks) r->setEnabled(enable);
  m_pQuality->setEnabled(enable);
  m_pFolderEdit->setEnabled(enable);
  m_pBrowse->setEnabled(enable);
  m_pMerge->setEnabled(enable);
}

std::string CCompositeDlg::OutputFolderForJob() const { return m_strOutputFolder; }

void CCompositeDlg::RunVideoJob() {
  if (!m_bJobQueued) return;  // stopped before it began
  m_bJobQueued = false;
  // The quality is read when the job runs, not when Start was pressed.
  m_nQuality = m_pQuality->currentIndex();
  const std::string input = m_strInput.toStdString();
  exporter::LibraryJob job;
  // Held until the job ends, so that a convert started elsewhere meanwhile
  // takes the next number instead of this one.
  job.claim = std::make_shared<OutputNameClaim>();
  std::string why;
  const std::string output = exporter::ClaimOutputName(OutputFolderForJob(), input, exporter::OutputKind::kVideo,
                                                       job.claim.get(), &why);
  // A failed claim is only logged here. The empty output keeps the runner from starting, and the
  // branch below reports it.
  if (output.empty()) std::fprintf(stderr, "converter: %s\n", why.c_str());
  const auto quality = static_cast<exporter::Quality>(m_nQuality);
  // The preview's lower and upper trim percents become milliseconds of its length, and
  // WidenShortRange then adjusts a short range.
  const exporter::TimeRange range = exporter::WidenShortRange(
      exporter::RangeFromPercent(m_pPreview->Lower(), m_pPreview->Upper(), m_pPreview->LengthMs()));
  job.arguments = exporter::BuildConvertArguments(input, output, range, quality, m_bStreamCopy);
  job.rotation = m_nRotation;
  job.highQuality = exporter::HighQualityFlag(quality, m_bStreamCopy);
  job.outputPath = output;

  m_fProgress = 0;
  m_estimate.Reset();
  // The clock starts here so that the estimate's elapsed seconds count from this job.
  m_jobClock.start();
  // The callback stores the result under m_resultLock and only posts a message; JobFinished does
  // the window work.
  const bool started = !output.empty() && m_runner->Start(std::move(job), [this](const exporter::JobResult& r) {
    {
      std::lock_guard lock(m_resultLock);
      m_result = r;
    }
    PostWindowMessage(this, msg::kLibraryJobFinished);
  });
  if (!started) {
    // No free name, or no library: reported as the job's failure.
    std::lock_guard lock(m_resultLock);
    m_result = exporter::JobResult();
    // An empty output means the name could not be claimed. Otherwise Start refused, which counts
    // as a missing library.
    m_result.code = output.empty() ? KUVO_CONVERT_ERR_CREATE_OUTPUT : kJobLibraryMissing;
    PostWindowMessage(this, msg::kLibraryJobFinished);
    return;
  }
  // Polling starts only for a job that did start.
  m_progressTimer.start(kProgressTickMs, this);
  m_pStart->setEnabled(false);
  m_pStop->setEnabled(true);
  RefreshProgressTexts();
}

void CCompositeDlg::JobFinished() {
  m_progressTimer.stop();
  exporter::JobResult r;
  {
    std::lock_guard lock(m_resultLock);
    // Copied under the lock so the callback cannot write it while it is read.
    r = m_result;
  }
  if (r.outcome == exporter::JobOutcome::kStopped) {
    // While closing, the window is going away, so its controls are left as they are.
    if (!m_bClosing) {
      RefreshOutputName();
      EnableControls(true);
    }
    return;
  }
  const bool done = r.outcome == exporter::JobOutcome::kDone;
  // 100 makes the estimate's next update zero the time left; a failure shows zero progress.
  m_fProgress = done ? 100.0f : 0.0f;
  // Ready for the next job, under the next free name.
  ShowNextOutputName();
  RefreshProgressTexts();
  EnableControls(true);
  m_pStop->setEnabled(false);
  if (done) {
    m_strLastOutput = r.outputPath;
    if (ui::UiMessageBox(this, ui::LoadUiString(ui::kStrAskOpenOutputDir), ui::LoadUiString(ui::kStrFinish), ui::BoxButtons::kOkCancel) ==
        ui::kBoxOk) {
      OpenOutputFolder();
    }
  } else {
    ui::UiMessageBox(this, VideoJobFailureText(r.code, QString::fromStdString(m_binding.Describe())));
  }
}

// Runs the stitch on the window's thread inside the message handler, so the window does not answer
// until StitchJpeg returns.
void CCompositeDlg::RunPhotoJob() {
  m_nQuality = m_pQuality->currentIndex();
  const std::string input = m_strInput.toStdString();
  OutputNameClaim claim;
  std::string why;
  const std::string output =
      exporter::ClaimOutputName(OutputFolderForJob(), input, exporter::OutputKind::kPhoto, &claim, &why);
  if (output.empty()) std::fprintf(stderr, "converter: %s\n", why.c_str());
  // With no free name the stitch is skipped, and 1 counts as a failure.
  const int32_t result =
      output.empty() ? 1 : StitchJpeg(input.c_str(), output.c_str(), m_nRotation, m_nQuality);
  // The name is freed as soon as the stitch returns, and then the next free name is shown.
  claim.Release();
  ShowNextOutputName();
  if (result == 0) {
    m_strLastOutput = output;
    m_pProgress->setText(ui::LoadUiString(ui::kStrImageStitchDone));
    if (ui::UiMessageBox(this, ui::LoadUiString(ui::kStrAskOpenOutputDir), ui::LoadUiString(ui::kStrFinish), ui::BoxButtons::kOkCancel) ==
        ui::kBoxOk) {
      OpenOutputFolder();
    }
  } else {
    ui::UiMessageBox(this, ui::LoadUiString(ui::kStrImageStitchFailed) + QStringLiteral("."));
    m_pProgress->setText(ui::LoadUiString(ui::kStrImageStitchFailed));
  }
  m_pStop->setEnabled(false);
  EnableControls(true);
}

void CCompositeDlg::StopClicked() {
  // A job not yet begun is dropped without touching the runner.
  if (m_bJobQueued) {
    m_bJobQueued = false;
    RefreshOutputName();
    EnableControls(true);
    return;
  }
  if (!m_runner->Running()) return;
  m_progressTimer.stop();
  // JobFinished turns the controls back on when the stopped job's message arrives.
  m_runner->Stop();
  m_fProgress = 0;
  m_estimate.Reset();
  RefreshProgressTexts();
  m_pStart->setEnabled(false);  // again once the stopped job has ended
  m_pStop->setEnabled(false);
}

void CCompositeDlg::CloseClicked() {
  // The folder is saved even when the user then keeps the window open.
  if (!m_strOutputFolder.empty()) app::SaveOutputFolder(m_strOutputFolder);
  if (m_runner->Running()) {
    if (ui::UiMessageBox(this, ui::LoadUiString(ui::kStrAskCancelStitching), QString(), ui::BoxButtons::kOkCancel) != ui::kBoxOk) return;
    // Posted ahead of kCloseConverter.
    PostWindowMessage(this, msg::kCancelOnClose);
  }
  m_bJobQueued = false;  // a job asked for just now does not begin
  PostWindowMessage(this, msg::kCloseConverter);
}

void CCompositeDlg::CancelOnClose() {
  if (!m_runner->Running()) return;
  m_progressTimer.stop();
  // Set before the wait so that JobFinished, on the stopped result, leaves the controls of a
  // closing window alone.
  m_bClosing = true;
  // Waits with the runner's kStopGrace.
  m_runner->StopAndWait(exporter::LibraryJobRunner::kStopGrace);
  m_fProgress = 0;
  m_estimate.Reset();
  RefreshProgressTexts();
}

QString CCompositeDlg::ProgressText() const { return m_pProgress->text(); }
QString CCompositeDlg::TimeLeftText() const { return m_pTimeLeft->text(); }

void CCompositeDlg::RefreshProgressTexts() {
  const float p = m_fProgress;
  // Whole seconds since the job's clock started; zero before any job.
  const int64_t elapsed = m_jobClock.isValid() ? m_jobClock.elapsed() / 1000 : 0;
  // Called on every refresh, not only on ticks. Each call therefore also counts the estimate down,
  // or zeroes it at 0 or 100 percent.
  m_estimate.Update(p, elapsed);
  m_pProgress->setText(JobProgressText(p));
  m_pTimeLeft->setText(JobTimeLeftText(m_estimate.SecondsLeft()));
}

void CCompositeDlg::timerEvent(QTimerEvent* e) {
  if (e->timerId() == m_progressTimer.timerId()) {
    // The runner's percent, polled once a second.
    m_fProgress = m_runner->Progress();
    RefreshProgressTexts();
    return;
  }
  // Other timers go to the base class.
  CExportDialog::timerEvent(e);
}

bool CCompositeDlg::OnWindowMessage(const WindowMessage& m) {
  switch (m.msg()) {
    case msg::kRunPhotoJob:
      RunPhotoJob();
      break;
    case msg::kRunVideoJob:
      RunVideoJob();
      break;
    case msg::kLibraryJobFinished:
      JobFinished();
      break;
    case msg::kCancelOnClose:
      CancelOnClose();
      break;
    case msg::kCloseConverter:
      m_pPreview->RequestStop();
      AcceptClose();
      break;
    case msg::kTrimRangeChanged:
      if (!m_runner->Running()) RefreshOutputName();
      break;
    case msg::kOpenMerger:
      // m_pMerger marks an open merger, so a second request is ignored while its modal loop runs.
      if (!m_pMerger) {
        // Lives on the stack: exec blocks until the merger closes, and m_pMerger is cleared before
        // the merger goes out of scope.
        CMultiCompositeDlg merger(this);
        m_pMerger = &merger;
        merger.exec();
        m_pMerger = nullptr;
        // The merger may have chosen another folder.
        m_strOutputFolder = WithSeparator(merger.OutputFolder());
        m_pFolderEdit->setText(QString::fromStdString(m_strOutputFolder));
        RefreshOutputName();
      }
      break;
    case msg::kMinimise:
      if (parentWidget()) {
        // With a parent, the whole parent window minimises; without one, this window minimises
        // itself.
        PostWindowMessage(parentWidget(), msg::kMinimise);
      } else {
        showMinimized();
      }
      break;
    default:
      break;
  }
  // Every message counts as handled, known or not.
  return true;
}

void RunConverter(QWidget* owner, const QString& currentFile, bool image) {
  CCompositeDlg converter(owner);
  // Preset runs before exec, so the given file is loaded when the window opens. An empty path
  // leaves the window without input.
  converter.Preset(currentFile, image);
  converter.exec();
}

}  // namespace kuvo
