#pragma once
// Runs one conversion-library job for kuvo-cli: binds libconvert.so the way
// the program does, shows progress with the time left on a terminal, and
// turns Ctrl-C (and TERM, HUP, QUIT) into stop_transcoding; the library
// leaves nothing under the output's name.
#include <string>
#include <vector>

#include "engine/engine_binding.h"

namespace kuvo::cli {

// A path as the library's argument vector needs it: a name starting with
// '-' would read as an option there, so it gets "./" in front.
std::string LibraryPath(const std::string& path);

// Binds the engine table; prints the problem and returns false when the
// conversion library or one of its names is missing.
bool BindConversionLibrary(engine::EngineTable* table);

// Calls synth_trans with the arguments on a worker thread and waits.
// Returns the process exit status: 0 (the output path is printed last),
// 1 on failure (with the library's result), 3 when the output was written
// but the input ended early, 128 + the signal when a signal stopped it.
int RunLibraryJob(const engine::EngineTable& table, std::vector<std::string> arguments, int rotation,
                  int highQuality, const std::string& outputPath);

}  // namespace kuvo::cli
