/*
 * Turns the requested theme id into the one used, printing it.
 */
#include "app/startup_theme.h"

#include <cstdio>

namespace kuvo::app {

int StartupThemeId(int requested) {
  const int theme = requested == -1 ? 2 : requested;
  std::printf("m_nThemeid=%d\n", theme);
  return theme;
}

}  // namespace kuvo::app
