#pragma once
// Times shown to the user and handed to the conversion jobs: hours, minutes
// and seconds, at least two digits each; hours may take more (360,000 s
// shows 100:00:00). Fractions of a second are dropped; a time before 0
// shows as 0.
#include <cstdint>
#include <string>

namespace kuvo::ui {

std::string FormatClock(int64_t milliseconds);
// The same with tenths of a second ("00:01:02.3"), cut as the seconds
// are, for times chosen to the millisecond (the trim range).
std::string FormatClockTenths(int64_t milliseconds);

}  // namespace kuvo::ui
