// Screenshots of the export windows for a person to look at: the converter
// during a job, the trim preview with a range chosen, the merger with three
// files, the upload panel. Usage: export_window_shots OUTDIR [en|zh]
// (under an X server; writes PNG files named after what they show).
#include <QApplication>
#include <QScreen>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QWindow>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/output_folder.h"
#include "export/windows/composite_dlg.h"
#include "export/windows/multi_composite_dlg.h"
#include "export/windows/transcode_preview_dlg.h"
#include "export/windows/upload_dlg.h"
#include "platform/messages.h"
#include "platform/shared_library.h"
#include "tests/export/export_fixtures.h"
#include "ui/kit/kit_messages.h"
#include "ui/kit/list_ctrl_cl.h"
#include "ui/kit/range_slider.h"
#include "ui/kit/strings.h"

using namespace kuvo;

namespace {

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

void Shoot(QWidget* w, const std::string& path) {
  QApplication::processEvents();
  // The X server's picture: the GL video area is in it too.
  const QPixmap shot = w->screen()->grabWindow(w->winId());
  if (!shot.save(QString::fromStdString(path))) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  std::printf("%s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: export_window_shots OUTDIR [en|zh]\n");
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  const std::string lang = argc > 2 ? argv[2] : "en";
  char work[] = "/tmp/kuvo-shots-XXXXXX";
  if (!mkdtemp(work)) return 1;
  const std::string dir = std::string(work) + "/";
  setenv("HOME", work, 1);
  setenv("XDG_RUNTIME_DIR", work, 1);
  setenv("XDG_CONFIG_HOME", (dir + ".config").c_str(), 1);
  QApplication app(argc, argv);
  ui::SetUiLanguage(lang == "zh" ? ui::UiLanguage::kChinese : ui::UiLanguage::kEnglish);
  // The build's libconvert.so, found by name afterwards.
  SharedLibrary convert;
  if (!convert.LoadPath(KUVO_CONVERT_LIBRARY)) return 1;
  convert.Keep();
  const std::string folder = dir + "Kuvo Player/";
  mkdir(folder.c_str(), 0700);
  app::SaveOutputFolder(folder);

  const std::string clip = test::MakeCameraClip(dir, "harbour_walk.mp4", 1024, 150);
  {
    CCompositeDlg converter;
    converter.show();
    converter.Preset(QString::fromStdString(clip), false);
    CTranscodePreviewDlg* preview = converter.Preview();
    WaitFor([&] { return preview->LengthMs() != CTranscodePreviewDlg::kUnknownLength &&
                         preview->Player().nState == kStatePaused; }, 20000);
    // A range: 20 % to 70 %, as two thumb drags report it.
    preview->RangeSlider()->SetRange(20, 70);
    PostWindowMessage(preview, msg::kRangeSliderChanged, 1101, msg::kRangeLowerChanged);
    PostWindowMessage(preview, msg::kRangeSliderChanged, 1101, msg::kRangeUpperChanged);
    WaitFor([] { return false; }, 1500);
    Shoot(&converter, out + "trim_preview_" + lang + ".png");

    ControlById<QAbstractButton>(&converter, 1157)->click();
    WaitFor([&] { return converter.ProgressText().contains(QLatin1Char('.')) &&
                         !converter.ProgressText().contains(QStringLiteral(":0.00")) &&
                         !converter.TimeLeftText().endsWith(QStringLiteral("00:00:00")); }, 30000);
    Shoot(&converter, out + "converter_job_" + lang + ".png");
    ControlById<QAbstractButton>(&converter, 1048)->click();
    WaitFor([&] { return !converter.JobRunning(); }, 10000);

    ControlById<QAbstractButton>(&converter, 1066)->click();
    WaitFor([] { return false; }, 300);
    Shoot(&converter, out + "upload_panel_" + lang + ".png");
  }
  {
    CMultiCompositeDlg merger;
    merger.show();
    QStringList files;
    for (const char* name : {"trip_kuvo_0.mp4", "trip_kuvo_1.mp4", "beach_kuvo_0.mp4"}) {
      files << QString::fromStdString(test::MakeStitchedClip(folder, name, 10));
    }
    merger.AddFiles(files);
    merger.List()->topLevelItem(1)->setSelected(true);
    WaitFor([] { return false; }, 300);
    Shoot(&merger, out + "merger_" + lang + ".png");
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
