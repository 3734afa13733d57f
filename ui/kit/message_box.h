#pragma once
// Message boxes whose buttons speak the interface language. A process-wide
// handler may stand in for the box (tests answer questions through it).
#include <QString>

#include <functional>

class QWidget;

namespace kuvo::ui {

enum class BoxButtons { kOk, kOkCancel };
enum BoxResult : int { kBoxOk = 1, kBoxCancel = 2 };

// Modal; returns kBoxOk or kBoxCancel (closing the box counts as Cancel).
int UiMessageBox(QWidget* parent, const QString& text, const QString& caption = QString(),
                 BoxButtons buttons = BoxButtons::kOk);

using MessageBoxHandler = std::function<int(const QString& text, const QString& caption, BoxButtons buttons)>;
// Replaces the box for the whole process; an empty handler restores it.
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace kuvo::ui
