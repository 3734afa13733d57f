#pragma once
// Opening a folder or a web page the way the desktop does it (the user's
// file manager, the default browser). Tests put a handler in its place to
// see what would have been opened.
#include <QUrl>

#include <functional>

namespace kuvo {

// True when the desktop took the address.
bool OpenWithShell(const QUrl& url);

using ShellOpenHandler = std::function<bool(const QUrl& url)>;
// Replaces the desktop for the whole process; an empty handler restores it.
void SetShellOpenHandler(ShellOpenHandler handler);

}  // namespace kuvo
