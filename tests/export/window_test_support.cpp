/*
 * Sets up the export windows' tests. A global gtest environment gives the whole process a
 * temporary home, a runtime folder and a UI language before any test runs. ExportWindowTest::SetUp
 * then gives each test its own output folder and installs two handlers: message boxes are recorded
 * into m_boxes, and desktop opens into m_urls. TearDown removes both handlers. The helpers drive
 * the windows as a user would: clicks on buttons found by id, drags of slider thumbs by mouse
 * events, and a timer that answers the next file dialog.
 */
#include "tests/export/window_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "app/output_folder.h"
#include "export/windows/dialog_frame.h"
#include "export/windows/transcode_preview_dlg.h"
#include "platform/safe_output.h"
#include "platform/shell_open.h"
#include "tests/player/player_test_support.h"
#include "ui/kit/message_box.h"
#include "ui/kit/range_slider.h"
#include "ui/kit/strings.h"

namespace kuvo::test {

namespace {

// A private home and runtime folder for the whole process: the settings
// file and the default output folder land there, not in the user's.
class ExportEnvironment : public ::testing::Environment {
 public:
  // gtest runs this once before any test, so every settings file and QApplication the tests create
  // sees these variables.
  void SetUp() override {
    char home[] = "/tmp/kuvo-export-home-XXXXXX";
    char runtime[] = "/tmp/kuvo-export-run-XXXXXX";
    ASSERT_NE(mkdtemp(home), nullptr);
    ASSERT_NE(mkdtemp(runtime), nullptr);
    m_home = home;
    m_runtime = runtime;
    setenv("HOME", home, 1);
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    setenv("XDG_CONFIG_HOME", (m_home + "/.config").c_str(), 1);
    // KUVO_TEST_LANGUAGE=zh selects Chinese; an unset variable or any other value selects English.
    const char* language = std::getenv("KUVO_TEST_LANGUAGE");
    ui::SetUiLanguage(language && std::string(language) == "zh" ? ui::UiLanguage::kChinese
                                                                : ui::UiLanguage::kEnglish);
  }
  // Both temporary folders are deleted after the last test.
  void TearDown() override { RunCommand("rm -rf '" + m_home + "' '" + m_runtime + "'"); }

 private:
  std::string m_home, m_runtime;
};
// Registering the environment during static initialisation hands it to gtest, which then runs it
// without any call from main.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ExportEnvironment);

}  // namespace

void DragThumb(CRangeSlider* slider, int from, int to, bool upper) {
  // 13 pixels stand for the thumb's size. The press lands half of that to the right of the value's
  // pixel for the upper thumb and to the left for the lower one. For example, a value at pixel 100
  // is pressed at x 106 for the upper thumb and at x 94 for the lower one.
  const int thumb = 13;
  const int grab = upper ? thumb / 2 : -thumb / 2;
  const int y = slider->height() / 2;
  const QPoint start(slider->PixelOfValue(from) + grab, y);
  const QPoint end(slider->PixelOfValue(to) + grab, y);
  QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, start);
  // The move reports the left button as held, as during a real drag, although no button changes
  // state.
  QMouseEvent move(QEvent::MouseMove, QPointF(end), slider->mapToGlobal(QPointF(end)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(slider, &move);
  QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, end);
}

bool PreviewReady(CTranscodePreviewDlg* preview) {
  // Both must hold: a known length alone is not enough while the player is not yet paused.
  return preview->LengthMs() != CTranscodePreviewDlg::kUnknownLength && preview->Player().State() == kStatePaused;
}

void ExportWindowTest::SetUp() {
  EnsureApp();
  // The windows load "libconvert.so" by name: the build's copy, loaded here
  // first by its path, is the one they find.
  ASSERT_NE(ConvertLibrary().synth_trans, nullptr);
  ui::SetMessageBoxHandler([this](const QString& text, const QString& caption, ui::BoxButtons buttons) {
    m_boxes.push_back({text, caption});
    // A box with only an OK button always gets OK; question boxes get OK or Cancel depending on
    // m_answerOk.
    if (buttons == ui::BoxButtons::kOk) return int(ui::kBoxOk);
    return m_answerOk ? int(ui::kBoxOk) : int(ui::kBoxCancel);
  });
  SetShellOpenHandler([this](const QUrl& url) {
    m_urls.push_back(url);
    // The handler's result is taken as the opener's success, so setting m_desktopOpens to false
    // lets a test act as if no file manager or browser exists.
    return m_desktopOpens;
  });
  // m_dir is fresh for each test, so the mkdir below must succeed; an out/ folder that already
  // exists fails the assertion.
  m_folder = m_dir.path + "out/";
  ASSERT_EQ(mkdir(m_folder.c_str(), 0700), 0);
  ASSERT_TRUE(app::SaveOutputFolder(m_folder));
}

bool ExportWindowTest::Writing() const {
  std::error_code ignored;
  // Passing an error_code makes a missing or unreadable folder count as no leftover instead of
  // throwing.
  for (const auto& e : std::filesystem::directory_iterator(m_folder, ignored)) {
    // One leftover name is enough to report that a job is still writing.
    if (IsOutputLeftoverName(e.path().filename().string())) return true;
  }
  return false;
}

void ExportWindowTest::TearDown() {
  // Clearing both handlers keeps lambdas that capture `this` from outliving the fixture.
  ui::SetMessageBoxHandler(nullptr);
  SetShellOpenHandler(nullptr);
}

QAbstractButton* ExportWindowTest::Button(const QWidget* w, int id) {
  auto* b = ControlById<QAbstractButton>(w, id);
  // EXPECT lets the test go on with a null button, so callers must check it; Click does so with
  // ASSERT.
  EXPECT_NE(b, nullptr) << id;
  return b;
}

void ExportWindowTest::Click(const QWidget* w, int id) {
  QAbstractButton* b = Button(w, id);
  ASSERT_NE(b, nullptr);
  // A disabled button ignores the click, so the test fails here rather than later for an unclear
  // reason.
  ASSERT_TRUE(b->isEnabled()) << id;
  QTest::mouseClick(b, Qt::LeftButton);
}

bool ExportWindowTest::SawBox(int stringId) const {
  // A box counts when its text contains the loaded string, so a box that adds, say, a file name
  // around that string still matches.
  const QString text = ui::LoadUiString(stringId);
  for (const SeenBox& b : m_boxes) {
    if (b.text.contains(text)) return true;
  }
  return false;
}

void ExportWindowTest::AnswerFileDialog(const std::string& folder, const QString& select, QString* title,
                                        QString* openedIn) {
  // The timer must be started before the step that opens the modal dialog, because that step
  // blocks. After 300 ms it fires inside the dialog's own event loop.
  QTimer::singleShot(300, [folder, select, title, openedIn] {
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // If more than one visible QFileDialog is open, the last one in the list of top-level
      // widgets is taken.
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    }
    // An ASSERT inside the lambda only returns from the lambda; the failure is still recorded for
    // the running test.
    ASSERT_NE(dialog, nullptr) << "no file dialog open";
    if (title) *title = dialog->windowTitle();
    // The folder is read before setDirectory moves the dialog, so it is the folder the dialog
    // first opened in.
    if (openedIn) *openedIn = dialog->directory().absolutePath() + QLatin1Char('/');
    dialog->setDirectory(QString::fromStdString(folder));
    // Typed into the name field, as a user would (several names quoted).
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(select);
    QMetaObject::invokeMethod(dialog, "accept");
    // A dialog still shown after accept has refused the name. It is rejected so that the modal
    // loop ends and the test does not hang.
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog refused " << select.toStdString();
      dialog->reject();
    }
  });
}

}  // namespace kuvo::test
