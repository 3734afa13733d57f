/*
 * Sends desktop opening through one process-wide replaceable handler, which is copied under the
 * mutex and then called outside it, so a handler may call SetShellOpenHandler without deadlock.
 */
#include "platform/shell_open.h"

#include <QDesktopServices>

#include <mutex>

namespace kuvo {

namespace {
std::mutex g_mutex;
ShellOpenHandler g_handler;
}  // namespace

bool OpenWithShell(const QUrl& url) {
  ShellOpenHandler handler;
  {
    std::lock_guard lock(g_mutex);
    handler = g_handler;
  }
  if (handler) return handler(url);
  return QDesktopServices::openUrl(url);
}

void SetShellOpenHandler(ShellOpenHandler handler) {
  std::lock_guard lock(g_mutex);
  g_handler = std::move(handler);
}

}  // namespace kuvo
