// The merger and the upload panel, driven by clicks and their dialogs.
#include <QAbstractButton>
#include <QTreeWidget>

#include "ui/kit/list_ctrl_cl.h"

#include "calibration/spherical_metadata.h"
#include "export/job_arguments.h"
#include "export/library_job.h"
#include "export/output_name.h"
#include "export/upload_pages.h"
#include "export/windows/multi_composite_dlg.h"
#include "export/windows/upload_dlg.h"
#include "tests/export/export_fixtures.h"
#include "tests/export/window_test_support.h"
#include "tests/player/player_test_support.h"
#include "ui/kit/kit_look.h"
#include "ui/kit/strings.h"

using namespace kuvo;
using kuvo::test::WaitFor;

namespace {

// The tests read the members m_urls, m_boxes, m_desktopOpens, m_dir and m_folder, which come from
// test::ExportWindowTest, as the record of opened addresses and shown message boxes.
class MergerWindow : public test::ExportWindowTest {
 protected:
  // Collects one column's text from the top-level rows in row order, so a whole column can be
  // compared against one QStringList; a list with no rows gives an empty QStringList.
  static QStringList Column(const QTreeWidget* list, int column) {
    QStringList values;
    for (int i = 0; i < list->topLevelItemCount(); ++i) values << list->topLevelItem(i)->text(column);
    return values;
  }
};

}  // namespace

// The panel starts hidden at 300 x 150, and each page button hides it again, so Toggle comes
// before every click. The button with id 1033 + i opens the address of kUploadPages[i], and m_urls
// grows by one per click.
TEST_F(MergerWindow, UploadButtonsOpenTheirPagesAndHideThePanel) {
  QWidget host;
  host.resize(400, 300);
  auto* panel = new CUploadDlg(&host);
  host.show();
  EXPECT_TRUE(panel->isHidden());
  EXPECT_EQ(panel->size(), QSize(300, 150));
  for (size_t i = 0; i < exporter::kUploadPages.size(); ++i) {
    panel->Toggle();
    ASSERT_TRUE(panel->isVisible());
    Click(panel, 1033 + static_cast<int>(i));
    EXPECT_TRUE(panel->isHidden());
    ASSERT_EQ(m_urls.size(), i + 1);
    EXPECT_EQ(m_urls.back().toString(), QString::fromLatin1(exporter::kUploadPages[i].address));
  }
  // While the desktop opens addresses, no message box is shown.
  EXPECT_TRUE(m_boxes.empty());
  // No browser: a box gives the address instead.
  m_desktopOpens = false;
  // The last click hid the panel, so it is toggled back before the first page's button is clicked
  // again.
  panel->Toggle();
  Click(panel, 1033);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(m_boxes[0].text.endsWith("\n" + QString::fromLatin1(exporter::kUploadPages[0].address)))
      << m_boxes[0].text.toStdString();
  EXPECT_EQ(panel->accessibleName(), ui::LoadUiString(203));
}

// Seen on a screenshot: the merger stood light, in a serif face, beside the
// dark main window.
TEST_F(MergerWindow, WearsTheKitsDarkLookAndTextFace) {
  // One stitched clip with its row selected, so the selection's accent colour can be sampled.
  CMultiCompositeDlg merger;
  merger.AddFiles({QString::fromStdString(test::MakeStitchedClip(m_dir.path, "a.mp4", 10))});
  merger.List()->SelectRow(0);
  merger.show();
  const QImage shot = merger.grab().toImage();
  const QRect list = merger.List()->geometry();
  EXPECT_EQ(shot.pixelColor(list.center().x(), 450), ui::kLookBar) << "body below the buttons";
  EXPECT_EQ(shot.pixelColor(list.center().x(), list.bottom() - 10), ui::kLookField) << "list below its rows";
  const QRect row = merger.List()->visualItemRect(merger.List()->topLevelItem(0));
  // The row rectangle is in viewport coordinates, so its bottom-right corner is mapped into the
  // merger's coordinates, which the grabbed image uses.
  const QPoint rowPixel = merger.List()->viewport()->mapTo(&merger, QPoint(row.right() - 4, row.bottom() - 2));
  EXPECT_GT(shot.pixelColor(rowPixel).blue(), 180) << "a selected row in the accent";
  const QPoint captionPixel = merger.List()->Header()->mapTo(&merger, QPoint(list.width() - 20, 3));
  EXPECT_LT(shot.pixelColor(captionPixel).lightness(), 80) << "a dark header";
  // Both the list and its header must carry the kit's first text font family.
  for (const QWidget* w : {static_cast<const QWidget*>(merger.List()), static_cast<const QWidget*>(merger.List()->Header())}) {
    EXPECT_EQ(w->font().families().value(0), ui::KitTextFont().families().value(0));
  }
}

TEST_F(MergerWindow, AddSkipsUnstitchedFilesAndDeleteRenumbers) {
  const std::string a = test::MakeStitchedClip(m_dir.path, "a.mp4", 10);
  const std::string raw = test::MakeCameraClip(m_dir.path, "raw.mp4", 128, 10);
  const std::string b = test::MakeStitchedClip(m_dir.path, "b.mp4", 10);
  const std::string c = test::MakeStitchedClip(m_dir.path, "c.mp4", 10);
  CMultiCompositeDlg merger;
  merger.show();
  EXPECT_EQ(merger.accessibleName(), ui::LoadUiString(202));
  EXPECT_FALSE(Button(&merger, 1177)->isEnabled()) << "Start waits for files";

  QString title, openedIn;
  // The answer is loaded before the click: three names in the quoted multi-file form. Clicking
  // 1174 then opens that dialog and records its title and starting folder.
  AnswerFileDialog(m_dir.path, "\"a.mp4\" \"raw.mp4\" \"b.mp4\"", &title, &openedIn);
  Click(&merger, 1174);
  EXPECT_EQ(title, ui::LoadUiString(667));
  EXPECT_EQ(openedIn.toStdString(), m_folder) << "where converted clips are";
  // raw.mp4 is not stitched, so it is refused in a single box whose text ends with its path. a and
  // b are added and numbered 1 and 2.
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(m_boxes[0].text.startsWith(ui::LoadUiString(495)));
  EXPECT_TRUE(m_boxes[0].text.endsWith(ui::LoadUiString(496) + ": " + QString::fromStdString(raw)));
  QTreeWidget* list = merger.List();
  EXPECT_EQ(Column(list, 0), QStringList({"1", "2"}));
  EXPECT_EQ(Column(list, 1), QStringList({QString::fromStdString(a), QString::fromStdString(b)}));
  EXPECT_TRUE(Button(&merger, 1177)->isEnabled());

  // AddFiles skips the dialog, leaving three rows: a, b and c.
  merger.AddFiles({QString::fromStdString(c)});
  m_boxes.clear();
  list->clearSelection();
  Click(&merger, 1175);  // nothing selected
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, ui::LoadUiString(489));

  // Rows a and c are deleted together, which leaves b renumbered as 1, so numbers are rewritten
  // after a delete rather than kept.
  list->topLevelItem(0)->setSelected(true);
  list->topLevelItem(2)->setSelected(true);
  Click(&merger, 1175);
  EXPECT_EQ(Column(list, 0), QStringList({"1"}));
  EXPECT_EQ(Column(list, 1), QStringList({QString::fromStdString(b)}));
  list->topLevelItem(0)->setSelected(true);
  Click(&merger, 1175);
  EXPECT_EQ(list->topLevelItemCount(), 0);
  // Once the list is empty, Start is disabled again.
  EXPECT_FALSE(Button(&merger, 1177)->isEnabled());
}

// Stitched clips as the converter makes them, of a camera clip `width`
// wide; appended to `converted`.
static void Convert(const std::string& folder, int width, int count, QStringList* converted) {
  // A 45-frame camera clip named after its width. Each pass converts the range {0, 1500} at low
  // quality into BuildOutputName's path and allows up to 60 s per job. Two such parts make the 3.0
  // s the join test expects.
  const std::string in = test::MakeCameraClip(folder, "trip" + std::to_string(width) + ".mp4", width, 45);
  exporter::LibraryJobRunner runner(
      {test::ConvertLibrary().setposition_callback, test::ConvertLibrary().synth_trans,
       test::ConvertLibrary().stop_transcoding});
  for (int i = 0; i < count; ++i) {
    exporter::LibraryJob job;
    job.outputPath = exporter::BuildOutputName(folder, in, exporter::OutputKind::kVideo);
    job.arguments = exporter::BuildConvertArguments(in, job.outputPath, {0, 1500}, exporter::Quality::kLow, false);
    ASSERT_TRUE(runner.Start(job, nullptr));
    ASSERT_TRUE(runner.WaitIdle(std::chrono::seconds(60)));
    ASSERT_TRUE(test::FileExists(job.outputPath));
    *converted << QString::fromStdString(job.outputPath);
  }
}

// A 256-wide and a 128-wide clip are converted, so their pictures differ in size and the join has
// to fail without an output path.
TEST_F(MergerWindow, AFailedJoinSaysWhy) {
  QStringList converted;
  Convert(m_dir.path, 256, 1, &converted);
  Convert(m_dir.path, 128, 1, &converted);
  ASSERT_EQ(converted.size(), 2);
  CMultiCompositeDlg merger;
  merger.show();
  merger.AddFiles(converted);
  ASSERT_TRUE(m_boxes.empty());
  Click(&merger, 1177);
  // Both the end of merging and the box are awaited, since either may come first.
  ASSERT_TRUE(WaitFor([&] { return !merger.Merging() && !m_boxes.empty(); }, 60000));
  EXPECT_TRUE(merger.LastOutputPath().empty());
  // What failed, and why: the pictures differ in size.
  EXPECT_EQ(m_boxes[0].text, ui::LoadUiString(494) + "\n" + ui::LoadUiString(ui::kStrCannotJoin));
}

TEST_F(MergerWindow, JoinsTwoConvertedClipsOffTheWindowThread) {
  QStringList converted;
  Convert(m_dir.path, 256, 2, &converted);
  ASSERT_EQ(converted.size(), 2);

  CMultiCompositeDlg merger;
  merger.show();
  merger.AddFiles(converted);
  ASSERT_TRUE(m_boxes.empty());
  Click(&merger, 1177);
  // The window answers while the join runs.
  // A short join may already be over when the first look comes.
  ASSERT_TRUE(WaitFor([&] { return merger.Merging() || !m_boxes.empty(); }, 2000));
  // The check that adding is disabled applies only while the join still runs.
  if (merger.Merging()) {
    EXPECT_FALSE(Button(&merger, 1174)->isEnabled());
  }
  ASSERT_TRUE(WaitFor([&] { return !merger.Merging() && !m_boxes.empty(); }, 60000));
  const std::string out = merger.LastOutputPath();
  ASSERT_FALSE(out.empty()) << m_boxes[0].text.toStdString();
  // rfind with position 0 finds m_folder only as a prefix, so 0 means the output lies in the
  // converted-clips folder.
  EXPECT_EQ(out.rfind(m_folder, 0), 0u) << out;
  // "_merge.mp4" is exactly 10 characters, the tail cut off here.
  EXPECT_EQ(out.substr(out.size() - 10), "_merge.mp4");
  EXPECT_EQ(m_boxes[0].text, ui::LoadUiString(493) + ": " + QString::fromStdString(out));
  EXPECT_EQ(m_boxes[0].caption, ui::LoadUiString(304));
  EXPECT_NEAR(test::ProbeDouble(out, "v:0", "stream=duration"), 3.0, 0.2);
  // The joined file still has to read as a stitched MP4.
  EXPECT_EQ(IsStitchedMp4(out.c_str()), 1);
  EXPECT_TRUE(Button(&merger, 1174)->isEnabled());
}
