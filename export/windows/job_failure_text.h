#pragma once
// What the export windows say about a conversion-library job, in the
// interface language: why it failed (the command line says the same on its
// terminal), its progress and the time left.
#include <QString>

namespace kuvo {

// One line for a synth_trans result other than success; a code without a
// text of its own is shown with its number.
QString JobFailureReason(int code);

// A job's result when the conversion library or one of its names is
// missing (none of the library's own codes).
constexpr int kJobLibraryMissing = -1;
// The box of a failed video job: the output that could not be made, or the
// failure with its code and reason (for a missing library, `libraryProblem`).
QString VideoJobFailureText(int code, const QString& libraryProblem);

// "Progress:12.34% " while under 100, "Progress:100% " at the end.
QString JobProgressText(float percent);
// "Time left:hh:mm:ss".
QString JobTimeLeftText(int seconds);

}  // namespace kuvo
