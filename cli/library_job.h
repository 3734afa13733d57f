#pragma once
// Runs one conversion-library job for kuvo-cli: binds libconvert.so the way
// the program does, shows progress with the time left on a terminal, and
// turns Ctrl-C into stop_transcoding with the partial output deleted.
#include <string>
#include <vector>

#include "engine/engine_binding.h"
#include "export/library_job.h"

namespace kuvo::cli {

// Binds the engine table; prints the problem and returns false when the
// conversion library or one of its names is missing.
bool BindConversionLibrary(engine::EngineTable* table);

exporter::ConversionCalls ConversionCallsOf(const engine::EngineTable& table);

// Runs the job on the converter's job worker and waits. Returns the process
// exit status: 0 (the output path is printed last), 1 on failure (with the
// library's result), 130 when interrupted.
int RunLibraryJob(const engine::EngineTable& table, exporter::LibraryJob job);

}  // namespace kuvo::cli
