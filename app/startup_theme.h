#pragma once
// The theme the main window starts with.

namespace kuvo::app {

// Prints "m_nThemeid=%d\n" as the program always has; -1 would stand for
// "unset" and becomes 2.
int StartupThemeId(int requested = 2);

}  // namespace kuvo::app
