#pragma once
// What the screenshot tools share: a private home for the settings and the
// output folder, the program's look and language, waiting with the event
// loop running, and pictures of the screen as the X server shows it.
#include <QApplication>
#include <QRect>

#include <functional>
#include <string>

class QWidget;

namespace kuvo::test {

struct ShotSession {
  std::string out;     // where the PNG files go, with a trailing '/'
  std::string lang;    // "en" or "zh"
  std::string work;    // the private home, with a trailing '/'
  std::string folder;  // the output folder stored in the settings file
};

// Reads OUTDIR [en|zh] and sets up HOME and the settings before any window
// (call before the QApplication exists); false with the usage printed.
bool BeginShots(int argc, char** argv, const char* tool, ShotSession* session);
// After the QApplication: the program's look, language and libconvert.so;
// message boxes answered at once (and printed) so that no shot waits.
bool PrepareShotApplication(const ShotSession& session);
void EndShots(const ShotSession& session);
// The whole run of a screenshot tool: BeginShots, the QApplication,
// PrepareShotApplication, `shoot`, then EndShots whatever `shoot` returned.
// The exit status: 2 for bad arguments, 1 when the set-up failed, else
// what `shoot` returned.
int RunShots(int argc, char** argv, const char* tool, const std::function<int(const ShotSession&)>& shoot);

bool WaitFor(const std::function<bool()>& done, int ms);
void Pause(int ms);
// The screen inside `area` (global coordinates), saved under `name` + "_" +
// the language + ".png" in the session's folder.
void ShootScreen(const ShotSession& session, const QRect& area, const std::string& name);
// One window as the X server shows it (GL areas included).
void ShootWindow(const ShotSession& session, QWidget* window, const std::string& name);

}  // namespace kuvo::test
