// Screenshots of the export windows for a person to look at: the converter
// before a job (the trim preview with a range chosen), during one, after a
// stop and after a finished job, the merger with three files, the upload
// panel. Usage: export_window_shots OUTDIR [en|zh]
// (under an X server; writes PNG files named after what they show).
#include <QAbstractButton>
#include <QApplication>

#include "export/windows/composite_dlg.h"
#include "export/windows/multi_composite_dlg.h"
#include "export/windows/transcode_preview_dlg.h"
#include "export/windows/upload_dlg.h"
#include "platform/messages.h"
#include "tests/export/export_fixtures.h"
#include "tests/export/shot_support.h"
#include "ui/kit/kit_messages.h"
#include "ui/kit/list_ctrl_cl.h"
#include "ui/kit/range_slider.h"

using namespace kuvo;
using test::Pause;
using test::WaitFor;

int main(int argc, char** argv) {
  return test::RunShots(argc, argv, "export_window_shots", [](const test::ShotSession& shots) {
    // Long enough that the job is still running when it is shot.
    const std::string clip = test::MakeCameraClip(shots.work, "harbour_walk.mp4", 1024, 600);
    {
      CCompositeDlg converter;
      converter.show();
      converter.Preset(QString::fromStdString(clip), false);
      CTranscodePreviewDlg* preview = converter.Preview();
      WaitFor([&] { return preview->LengthMs() != CTranscodePreviewDlg::kUnknownLength &&
                           preview->Player().State() == kStatePaused; }, 20000);
      // A range: 20 % to 70 %, as two thumb drags report it.
      preview->RangeSlider()->SetRange(20, 70);
      PostWindowMessage(preview, msg::kRangeSliderChanged, 1101, msg::kRangeLowerChanged);
      PostWindowMessage(preview, msg::kRangeSliderChanged, 1101, msg::kRangeUpperChanged);
      Pause(1500);
      test::ShootWindow(shots, &converter, "trim_preview");

      ControlById<QAbstractButton>(&converter, 1157)->click();
      WaitFor([&] { return converter.ProgressText().contains(QLatin1Char('.')) &&
                           !converter.ProgressText().contains(QStringLiteral(":0.00")) &&
                           !converter.TimeLeftText().endsWith(QStringLiteral("00:00:00")); }, 30000);
      test::ShootWindow(shots, &converter, "converter_job");
      ControlById<QAbstractButton>(&converter, 1048)->click();
      WaitFor([&] { return !converter.JobRunning(); }, 10000);
      Pause(500);
      test::ShootWindow(shots, &converter, "converter_stopped");

      ControlById<QAbstractButton>(&converter, 1066)->click();
      Pause(300);
      test::ShootWindow(shots, &converter, "upload_panel");
    }
    {
      // A short job to its end (the finish question answered at once).
      const std::string shortClip = test::MakeCameraClip(shots.work, "pier.mp4", 512, 30);
      CCompositeDlg converter;
      converter.show();
      converter.Preset(QString::fromStdString(shortClip), false);
      WaitFor([&] { return converter.Preview()->LengthMs() != CTranscodePreviewDlg::kUnknownLength &&
                           converter.Preview()->Player().State() == kStatePaused; }, 20000);
      Pause(800);
      test::ShootWindow(shots, &converter, "converter_ready");
      ControlById<QAbstractButton>(&converter, 1157)->click();
      WaitFor([&] { return !converter.JobRunning() && !converter.LastOutputPath().empty(); }, 60000);
      Pause(800);
      test::ShootWindow(shots, &converter, "converter_done");
    }
    {
      CMultiCompositeDlg merger;
      merger.show();
      QStringList files;
      for (const char* name : {"trip_kuvo_0.mp4", "trip_kuvo_1.mp4", "beach_kuvo_0.mp4"}) {
        files << QString::fromStdString(test::MakeStitchedClip(shots.folder, name, 10));
      }
      merger.AddFiles(files);
      merger.List()->topLevelItem(1)->setSelected(true);
      Pause(300);
      test::ShootWindow(shots, &merger, "merger");
    }
    return 0;
  });
}
