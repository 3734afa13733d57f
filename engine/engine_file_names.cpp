/*
 * Reads the system clock as a UTC calendar stamp with milliseconds, and turns a stamp into the
 * engine's file stem and snapshot name by joining its unpadded fields.
 */
#include "engine/engine_file_names.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kuvo {

UtcStamp CurrentUtcStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Taken from the same reading as the seconds; a reading 1,700,000,000,345 ms after the epoch
  // gives 345.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms)};
}

std::string EngineFileStem(const UtcStamp& t) {
  char name[96];
  std::snprintf(name, sizeof name, "%d_%d%d_%d%d%d_%d", t.year, t.month, t.day, t.hour, t.minute, t.second,
                t.millisecond);
  return name;
}

std::string EngineSnapshotName(const UtcStamp& t) { return EngineFileStem(t) + ".png"; }

}  // namespace kuvo
