#pragma once
// What screen readers and UI automation (AT-SPI) get from the kit's
// controls beyond Qt's own answers:
//  - a label with a name ("Start time") keeps that name and offers what it
//    shows ("00:00:01.2") as its text (a label without one is called by
//    its words, as Qt does);
//  - a list box (QComboBox) with a name is called by that name, its choice
//    being its value (Qt on Linux would call it by its choice);
//  - the range slider is a group of two sliders, one per end, each with
//    its value (settable) and increase / decrease actions;
//  - a plain window can be given the role it has for the user (the main
//    window is a frame, not a filler).
// Installed once per process; the kit installs it itself before its first
// window, so callers need not.
#include <QAccessible>

class QWidget;

namespace kuvo::ui {

void InstallKitAccessibility();

// The role a plain QWidget window reports (QAccessible::Window for a main
// window). Set before the window is first shown.
void SetAccessibleRole(QWidget* window, QAccessible::Role role);

}  // namespace kuvo::ui
