/*
 * Formats a millisecond count as zero-padded hours:minutes:seconds clock text, with a variant that
 * appends tenths of a second computed from the same count.
 */
#include "ui/kit/time_text.h"

#include <cstdio>

namespace kuvo::ui {

std::string FormatClock(int64_t milliseconds) {
  // Zero and negative times clamp to 0, and integer division drops the fraction. For example,
  // 3,723,456 ms gives 3723 s, which is 1 h, 2 min and 3 s, shown as "01:02:03".
  long long seconds = milliseconds > 0 ? milliseconds / 1000 : 0;
  const long long hours = seconds / 3600;
  const long long minutes = (seconds - hours * 3600) / 60;
  seconds = seconds - hours * 3600 - minutes * 60;
  char text[64];
  std::snprintf(text, sizeof text, hours < 10 ? "0%lld" : "%lld", hours);
  std::string out = text;
  std::snprintf(text, sizeof text, minutes < 10 ? ":0%lld" : ":%lld", minutes);
  out += text;
  std::snprintf(text, sizeof text, seconds < 10 ? ":0%lld" : ":%lld", seconds);
  out += text;
  return out;
}

std::string FormatClockTenths(int64_t milliseconds) {
  // The tenths digit is the remainder's hundreds: 3,723,456 % 1000 = 456, and 456 / 100 = 4,
  // giving "01:02:03.4".
  return FormatClock(milliseconds) + "." + std::to_string(milliseconds % 1000 / 100);
}

}  // namespace kuvo::ui
