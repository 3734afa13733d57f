#pragma once
// Test helpers: what ffprobe and ffmpeg (independent of the library under
// test) say about a file, and the conversion library bound the program's way.
#include <map>
#include <string>
#include <vector>

#include "engine/engine_binding.h"

namespace kuvo::test {

// Output of a shell command (stdout), and its exit status.
std::string RunCommand(const std::string& command, int* status = nullptr);

// "key=value" lines of `ffprobe -show_entries ENTRIES -select_streams SEL`,
// one map per section in order (streams, then format).
std::vector<std::map<std::string, std::string>> Probe(const std::string& path, const std::string& select,
                                                      const std::string& entries);
double ProbeDouble(const std::string& path, const std::string& select, const std::string& entry);

// Per-packet MD5 sums of every stream, in order (what a copy must keep).
std::vector<std::string> PacketHashes(const std::string& path);

// True when ffprobe shows equirectangular spherical side data on the video.
bool ProbeSaysEquirectangular(const std::string& path);

bool FileExists(const std::string& path);

// A fresh folder under /tmp, removed with everything in it.
struct TempDir {
  std::string path;  // with a trailing '/'
  TempDir();
  ~TempDir();
};

// libconvert.so bound through the engine binding (as the program does).
const engine::EngineTable& ConvertLibrary();

// synth_trans with a vector of strings.
int SynthTrans(std::vector<std::string> args, int rotation = 0, int highQuality = 0);

}  // namespace kuvo::test
