#pragma once
// Runs one conversion-library job for kuvo-cli: binds libconvert.so the way
// the program does, shows progress with the time left on a terminal, and
// turns Ctrl-C into stop_transcoding with the partial output deleted.
#include <string>
#include <vector>

#include "engine/engine_binding.h"

namespace kuvo::cli {

// Binds the engine table; prints the problem and returns false when the
// conversion library or one of its names is missing.
bool BindConversionLibrary(engine::EngineTable* table);

// Calls synth_trans with the arguments on a worker thread and waits.
// Returns the process exit status: 0 (the output path is printed last),
// 1 on failure (with the library's result), 130 when interrupted.
int RunLibraryJob(const engine::EngineTable& table, std::vector<std::string> arguments, int rotation,
                  int highQuality, const std::string& outputPath);

}  // namespace kuvo::cli
