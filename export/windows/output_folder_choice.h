#pragma once
// The output folder as the export windows show and choose it: the folder
// dialog behind Browse, and Open Dir (a box when the folder is gone).
#include <string>

class QWidget;

namespace kuvo {

bool FolderExists(const std::string& folder);
// The folder with a trailing '/' (empty stays empty).
std::string WithSeparator(std::string folder);
// The folder dialog, starting in *folder when it exists; true, with
// *folder set (ending in '/'), when one was chosen.
bool ChooseOutputFolder(QWidget* parent, std::string* folder);
// The desktop's file manager on the folder; a box when it does not exist.
bool OpenOutputFolder(QWidget* parent, const std::string& folder);

}  // namespace kuvo
