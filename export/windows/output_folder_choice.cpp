/*
 * Backs the export windows' output folder. FolderExists uses stat to accept only an existing
 * directory. ChooseOutputFolder runs a directory-only Qt dialog and stores the chosen folder with
 * a trailing '/'. OpenOutputFolder shows a message box instead of opening when the folder is gone.
 */
#include "export/windows/output_folder_choice.h"

#include <QFileDialog>
#include <QUrl>
#include <sys/stat.h>

#include "export/windows/dialog_frame.h"
#include "ui/kit/message_box.h"
#include "ui/kit/strings.h"

namespace kuvo {

bool FolderExists(const std::string& folder) {
  struct stat st;
  // An empty path is rejected before stat is called.
  return !folder.empty() && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool ChooseOutputFolder(QWidget* parent, std::string* folder) {
  QFileDialog dialog(parent, ui::LoadUiString(ui::kStrSelectOutputDir));
  dialog.setObjectName(QStringLiteral("chooseFolder"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // A missing or empty folder lets the dialog start in its own directory.
  if (FolderExists(*folder)) dialog.setDirectory(QString::fromStdString(*folder));
  // A cancelled dialog or an empty selection leaves *folder unchanged.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *folder = WithSeparator(dialog.selectedFiles().first().toStdString());
  return true;
}

bool OpenOutputFolder(QWidget* parent, const std::string& folder) {
  if (!FolderExists(folder)) {
    ui::UiMessageBox(parent, ui::LoadUiString(ui::kStrOutputPathMissing));
    return false;
  }
  return OpenOrShowWhere(parent, QUrl::fromLocalFile(QString::fromStdString(folder)));
}

}  // namespace kuvo
