/*
 * Runs a screenshot tool from start to end. BeginShots points HOME and the XDG folders at a fresh
 * temporary folder, and it must run before the QApplication exists. PrepareShotApplication then
 * sets the look and language, installs a message-box handler that prints each box, loads the
 * conversion library and stores the output folder. EndShots deletes the temporary folder.
 * ShotSession carries the paths from these steps into the shooting callback, and WaitFor, Pause,
 * ShootScreen and ShootWindow keep the event loop turning while they wait or grab pixels.
 */
#include "tests/export/shot_support.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "app/output_folder.h"
#include "platform/shared_library.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"

namespace kuvo::test {

bool BeginShots(int argc, char** argv, const char* tool, ShotSession* session) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTDIR [en|zh]\n", tool);
    return false;
  }
  // Only argv[1] and an optional argv[2] are read, and the language defaults to "en" when argv[2]
  // is absent.
  session->out = std::string(argv[1]) + "/";
  session->lang = argc > 2 ? argv[2] : "en";
  // mkdtemp fills in the six X characters in place, so the array must be writable. The name it
  // writes becomes the session's work folder.
  char work[] = "/tmp/kuvo-shots-XXXXXX";
  if (!mkdtemp(work)) return false;
  session->work = std::string(work) + "/";
  // These variables are set before the QApplication is built so that the settings file and output
  // folder land inside the private folder.
  setenv("HOME", work, 1);
  setenv("XDG_RUNTIME_DIR", work, 1);
  setenv("XDG_CONFIG_HOME", (session->work + ".config").c_str(), 1);
  session->folder = session->work + "Kuvo Player/";
  return true;
}

bool PrepareShotApplication(const ShotSession& session) {
  ui::ApplyKitApplicationLook();
  // Any language other than "zh" falls back to English.
  ui::SetUiLanguage(session.lang == "zh" ? ui::UiLanguage::kChinese : ui::UiLanguage::kEnglish);
  ui::SetMessageBoxHandler([](const QString& text, const QString&, ui::BoxButtons) {
    std::printf("message box: %s\n", text.toUtf8().constData());
    // Every box is answered Cancel at once, so no modal dialog holds up a shot.
    return ui::kBoxCancel;
  });
  // The build's libconvert.so, found by name afterwards.
  SharedLibrary convert;
  if (!convert.LoadPath(KUVO_CONVERT_LIBRARY)) return false;
  convert.Keep();
  // The result of mkdir is not checked, so a folder that already exists does not stop the run.
  mkdir(session.folder.c_str(), 0700);
  app::SaveOutputFolder(session.folder);
  return true;
}

void EndShots(const ShotSession& session) { std::system(("rm -rf '" + session.work + "'").c_str()); }

int RunShots(int argc, char** argv, const char* tool, const std::function<int(const ShotSession&)>& shoot) {
  ShotSession session;
  if (!BeginShots(argc, argv, tool, &session)) return 2;
  // The QApplication is constructed only after BeginShots, so it already sees the private HOME.
  QApplication app(argc, argv);
  const int status = PrepareShotApplication(session) ? shoot(session) : 1;
  EndShots(session);
  return status;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // `done` is asked once more here, so the result reflects the final state even when time ran out.
  return done();
}

void Pause(int ms) {
  // A condition that never holds turns WaitFor into a sleep that keeps serving events.
  WaitFor([] { return false; }, ms);
}

namespace {
void Save(const ShotSession& session, const QPixmap& shot, const std::string& name) {
  // For example, out "/shots/", name "main" and lang "zh" give "/shots/main_zh.png".
  const std::string path = session.out + name + "_" + session.lang + ".png";
  if (!shot.save(QString::fromStdString(path))) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  // The path is printed even when the save failed.
  std::printf("%s\n", path.c_str());
}
}  // namespace

void ShootScreen(const ShotSession& session, const QRect& area, const std::string& name) {
  // Pending events are processed first so that the latest paint is on screen before the grab.
  QApplication::processEvents();
  // Window id 0 grabs the whole desktop, cut down to `area`.
  Save(session, QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()), name);
}

void ShootWindow(const ShotSession& session, QWidget* window, const std::string& name) {
  QApplication::processEvents();
  Save(session, window->screen()->grabWindow(window->winId()), name);
}

}  // namespace kuvo::test
