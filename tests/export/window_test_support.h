#pragma once
// Shared by the export windows' tests: a private home for the settings file
// and output folder, message boxes answered and recorded, the desktop's
// opener intercepted, and clicks on controls by their template ids.
#include <gtest/gtest.h>

#include <QString>
#include <QUrl>

#include <string>
#include <vector>

#include "tests/convert/media_probe.h"

class QAbstractButton;
class QWidget;

namespace kuvo {
class CRangeSlider;
class CTranscodePreviewDlg;
}  // namespace kuvo

namespace kuvo::test {

// Drags a thumb of a range slider from one value to another, as the mouse
// does: pressed inside the thumb's zone, moved, released.
void DragThumb(CRangeSlider* slider, int from, int to, bool upper);
// The trim preview stands paused on its file's first picture, its length
// known.
bool PreviewReady(CTranscodePreviewDlg* preview);

struct SeenBox {
  QString text;
  QString caption;
};

class ExportWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static QAbstractButton* Button(const QWidget* w, int id);
  static void Click(const QWidget* w, int id);
  bool SawBox(int stringId) const;
  // A job writes beside the output's name until it completes.
  bool Writing() const;
  // Answers a modal file dialog opened by the next step: selects `select`
  // (a path, or several as "\"a\" \"b\"") in `folder` and accepts. The
  // dialog's title and the folder it opened in are noted when asked for.
  static void AnswerFileDialog(const std::string& folder, const QString& select, QString* title = nullptr,
                               QString* openedIn = nullptr);

  TempDir m_dir;
  std::string m_folder;  // the output folder, stored in the settings file
  std::vector<SeenBox> m_boxes;
  std::vector<QUrl> m_urls;
  bool m_answerOk = false;  // to OK / Cancel questions
  bool m_desktopOpens = true;  // false: no file manager or browser there
};

}  // namespace kuvo::test
