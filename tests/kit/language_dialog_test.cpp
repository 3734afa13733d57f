// The language dialog: what OK writes and whether it restarts, the restart
// command, a failure to store the choice, and one real restart.
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "kit_test_support.h"
#include "ui/kit/button_ex.h"
#include "ui/kit/dlg_set_language.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/language_file.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"

namespace kuvo {
namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary config home through XDG_CONFIG_HOME, named by process id and
// emptied first so an earlier run leaves nothing in it, and routes message boxes to a recorder so
// no test waits on a modal window.
class LanguageDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("kuvo-langdlg-" + std::to_string(::getpid()));
    fs::remove_all(home_);
    fs::create_directories(home_);
    ::chmod(home_.c_str(), 0700);
    // The old value, or its absence, is kept so TearDown can restore it or unset the variable
    // instead of leaving the temporary path set for later tests.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old) savedConfig_ = old;
    hadConfig_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    // Each box text is appended to boxes_ and answered with kBoxOk, the way a user pressing OK
    // would answer it.
    ui::SetMessageBoxHandler([this](const QString& text, const QString&, ui::BoxButtons) {
      boxes_ << text;
      return ui::kBoxOk;
    });
  }
  // The handler is cleared, the environment restored and the language set back to English, because
  // these tests change the UI language and the next test expects English.
  void TearDown() override {
    ui::SetMessageBoxHandler({});
    if (hadConfig_)
      setenv("XDG_CONFIG_HOME", savedConfig_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    ui::SetUiLanguage(ui::UiLanguage::kEnglish);
    fs::remove_all(home_);
  }
  // The place the dialog is expected to store the choice: a kuvo-player folder under the config
  // home.
  fs::path LanguageFile() const { return home_ / "kuvo-player" / ui::kLanguageFileName; }

  fs::path home_;
  std::string savedConfig_;
  bool hadConfig_ = false;
  QStringList boxes_;
};

TEST_F(LanguageDialogTest, OkWritesAndRestartsOnlyForTheOtherLanguage) {
  struct Case {
    const char* name;
    ui::UiLanguage inUse;
    int choose;  // combo index, -1 for none
    bool restarts;
    uint32_t stored;
  };
  // A restart is expected only when the chosen index differs from the language in use. Keeping the
  // same language, or clearing the combo to -1, closes the dialog without writing anything. The
  // stored value is checked only in the restarting cases.
  const Case cases[] = {
      {"English kept", ui::UiLanguage::kEnglish, 0, false, 0},
      {"Chinese kept", ui::UiLanguage::kChinese, 1, false, 0},
      {"nothing chosen", ui::UiLanguage::kEnglish, -1, false, 0},
      {"to Chinese", ui::UiLanguage::kEnglish, 1, true, ui::kLanguageIdChinese},
      {"to English", ui::UiLanguage::kChinese, 0, true, ui::kLanguageIdEnglish},
  };
  for (const Case& c : cases) {
    // Each case starts with no stored file, so the existence check in the non-restart branch sees
    // only what this case wrote.
    fs::remove_all(home_ / "kuvo-player");
    ui::SetUiLanguage(c.inUse);
    QWidget owner;
    owner.show();
    // The dialog is parented to owner, so it is freed when owner goes out of scope at the end of
    // the iteration, whether or not it has closed.
    auto* dialog = new CDlgSetLanguage(&owner);
    // Index 0 is English and index 1 is Chinese, so the combo opens on the language in use.
    EXPECT_EQ(dialog->Combo()->currentIndex(), c.inUse == ui::UiLanguage::kChinese ? 1 : 0) << c.name;
    EXPECT_EQ(dialog->Combo()->count(), 2);
    EXPECT_EQ(dialog->OkButton()->accessibleName(), ui::LoadUiString(ui::kStrConfirm));
    std::vector<RestartCommand> launched;
    // A recording launcher stands in for a real start; returning true reports the launch as done.
    dialog->SetLauncher([&](const RestartCommand& command) {
      launched.push_back(command);
      return true;
    });
    // A path with a space checks that the restart passes it on as one argument rather than
    // splitting it.
    dialog->SetRestartArguments({QStringLiteral("/videos/open file.mp4")});
    dialog->show();
    dialog->Combo()->setCurrentIndex(c.choose);
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    // Two rounds so that events posted while the first round runs are also delivered before the
    // visibility checks.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible()) << c.name;
    EXPECT_EQ(launched.size(), c.restarts ? 1u : 0u) << c.name;
    // The owner is hidden only when the program restarts; otherwise it stays shown.
    EXPECT_EQ(owner.isVisible(), !c.restarts) << c.name;
    if (c.restarts) {
      ASSERT_EQ(fs::file_size(LanguageFile()), 4u);
      std::ifstream in(LanguageFile(), std::ios::binary);
      uint8_t b[4] = {};
      in.read(reinterpret_cast<char*>(b), 4);
      EXPECT_EQ(ui::ParseLanguageFile(b, 4), c.stored) << c.name;
      EXPECT_EQ(launched[0].program, QCoreApplication::applicationFilePath());
      EXPECT_EQ(launched[0].arguments, QStringList{QStringLiteral("/videos/open file.mp4")});
    } else {
      EXPECT_FALSE(fs::exists(LanguageFile())) << c.name;
    }
  }
  // None of the cases may raise a message box.
  EXPECT_TRUE(boxes_.isEmpty());
}

// Seen on a screenshot: a serif face unlike the other windows, and
// "Confirm" filling its button from edge to edge.
TEST_F(LanguageDialogTest, TextFaceOfTheOtherWindowsAndRoomAroundConfirm) {
  for (ui::UiLanguage language : {ui::UiLanguage::kEnglish, ui::UiLanguage::kChinese}) {
    ui::SetUiLanguage(language);
    CDlgSetLanguage dialog;
    const QString face = ui::KitTextFont().family();
    EXPECT_EQ(dialog.findChild<QLabel*>()->font().family(), face);
    // The Confirm button keeps a fixed hint of 88 by 28 in both languages.
    EXPECT_EQ(dialog.OkButton()->sizeHint(), QSize(88, 28));
    const QImage button = kittest::RenderWidget(dialog.OkButton());
    // Finds the leftmost and rightmost columns holding pixels of exactly the kit's text colour,
    // which is where the caption is drawn.
    int left = button.width(), right = -1;
    for (int y = 0; y < button.height(); ++y) {
      for (int x = 0; x < button.width(); ++x) {
        if (button.pixel(x, y) != ui::kLookText.rgb()) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    ASSERT_GE(right, 0) << "no words in the kit's text colour";
    // At least 10 clear columns on each side: with a width of 88 the rightmost ink may be at most
    // at column 77, leaving columns 78 to 87 empty.
    EXPECT_GE(left, 10);
    EXPECT_LE(right, button.width() - 11);
  }
}

// With a directory sitting under the file's name the choice cannot be written. The expected result
// is one box starting with the not-saved text, no launch and the owner still shown.
TEST_F(LanguageDialogTest, AChoiceThatCannotBeStoredIsReportedAndNothingRestarts) {
  // A directory planted under the file's name.
  fs::create_directories(LanguageFile());
  ::chmod((home_ / "kuvo-player").c_str(), 0700);
  ui::SetUiLanguage(ui::UiLanguage::kEnglish);
  QWidget owner;
  owner.show();
  auto* dialog = new CDlgSetLanguage(&owner);
  int launches = 0;
  // The expression is true whenever it runs, so a launch would be counted and reported as
  // successful.
  dialog->SetLauncher([&](const RestartCommand&) { return ++launches > 0; });
  dialog->Combo()->setCurrentIndex(1);
  // OnOK is called directly rather than through a click; the outcome is still checked after the
  // event loop has run.
  dialog->OnOK();
  QCoreApplication::processEvents();
  EXPECT_EQ(launches, 0);
  EXPECT_TRUE(owner.isVisible());
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_TRUE(boxes_[0].startsWith(ui::LoadUiString(ui::kStrLanguageNotSaved))) << boxes_[0].toStdString();
}

TEST_F(LanguageDialogTest, StoredChoiceDecidesTheLanguageAtStartAndABadFileIsIgnored) {
  fs::create_directories(home_ / "kuvo-player");
  ::chmod((home_ / "kuvo-player").c_str(), 0700);
  ui::SetUiLanguage(ui::UiLanguage::kEnglish);
  // WriteLanguageFile returns 0 on success.
  ASSERT_EQ(ui::WriteLanguageFile(LanguageFile().string(), ui::kLanguageIdChinese), 0);
  // The stored choice is applied and reported with true.
  EXPECT_TRUE(ui::ApplyStoredUiLanguage());
  EXPECT_EQ(ui::CurrentUiLanguage(), ui::UiLanguage::kChinese);
  // A two-byte file, shorter than the four bytes a stored choice takes, must be rejected with
  // output on stdout while the language stays English.
  std::ofstream(LanguageFile(), std::ios::binary | std::ios::trunc) << "\x09\x04";
  ui::SetUiLanguage(ui::UiLanguage::kEnglish);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ui::ApplyStoredUiLanguage());
  EXPECT_NE(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ui::CurrentUiLanguage(), ui::UiLanguage::kEnglish);
}

// A real round trip through the probe program. It starts in English because of the locale and
// config home given to it. It switches to Chinese in the dialog, and its restarted copy writes a
// second line to the log.
TEST_F(LanguageDialogTest, ChoosingTheOtherLanguageRestartsTheProgramInIt) {
  const fs::path log = home_ / "starts.txt";
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home_.string()));
  env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
  env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en_US"));
  probe.setProcessEnvironment(env);
  probe.setProcessChannelMode(QProcess::ForwardedChannels);
  probe.start(QStringLiteral(KUVO_LANGUAGE_PROBE), {QString::fromStdString(log.string())});
  // This waits only for the first instance; the restarted one is detached and is not a child of
  // this QProcess.
  ASSERT_TRUE(probe.waitForFinished(60000));
  // The restarted instance runs detached: wait for its line.
  auto lines = [&] {
    std::ifstream in(log);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  // The log is polled until the second line appears, for up to 60 seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return lines().size() >= 2; }, 60000));
  const std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "en Please select language:");
  EXPECT_EQ(got[1], "zh 请选择语言:");
  // The restart leaves the stored choice behind as a 4-byte file.
  EXPECT_EQ(fs::file_size(LanguageFile()), 4u);
}

}  // namespace
}  // namespace kuvo
