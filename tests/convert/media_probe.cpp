/*
 * Runs ffprobe and ffmpeg through the shell and turns their text output into values tests can
 * compare, independently of the library under test. RunCommand is the one way into the shell: each
 * probe builds a command line with the file path in single quotes and parses the captured stdout.
 * TempDir makes a folder with mkdtemp and deletes it with rm -rf when destroyed. ConvertLibrary
 * binds the conversion library once into a function-local static table, which SynthTrans then
 * calls.
 */
#include "tests/convert/media_probe.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>

namespace kuvo::test {

// Reads stdout to EOF before pclose; status receives the exit code, or -1 when the process did not
// exit normally. If popen fails, the result is empty and status is left unset.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int s = pclose(p);
  if (status) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

std::vector<std::map<std::string, std::string>> Probe(const std::string& path, const std::string& select,
                                                      const std::string& entries) {
  const std::string text = RunCommand("ffprobe -v error -select_streams " + select + " -show_entries " + entries +
                                      " -of default=nw=0 '" + path + "'");
  std::vector<std::map<std::string, std::string>> sections;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // A header such as [STREAM] opens a map, and a closing [/STREAM] is skipped by the '/' check.
    // [SIDE_DATA] opens no new map, so its keys fold into the stream above it, unless no map
    // exists yet.
    if (line.size() > 2 && line[0] == '[' && line[1] != '/') {
      if (line.find("SIDE_DATA") == std::string::npos || sections.empty()) sections.emplace_back();
      continue;
    }
    const size_t eq = line.find('=');
    // key=value lines before the first header are dropped; a repeated key keeps its last value.
    if (eq != std::string::npos && !sections.empty()) sections.back()[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return sections;
}

double ProbeDouble(const std::string& path, const std::string& select, const std::string& entry) {
  const std::string text =
      RunCommand("ffprobe -v error -select_streams " + select + " -show_entries " + entry +
                 " -of default=nw=1:nk=1 '" + path + "'");
  // nw=1:nk=1 prints bare values. Empty output, as with no such stream, yields -1, and when
  // several values are printed atof reads only the first.
  return text.empty() ? -1 : std::atof(text.c_str());
}

std::vector<std::string> PacketHashes(const std::string& path) {
  const std::string text = RunCommand("ffmpeg -v error -i '" + path + "' -map 0 -c copy -f framemd5 -");
  std::vector<std::string> hashes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    // stream, dts, pts, duration, size, hash of the data[, side data...]
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, ',')) fields.push_back(field);
    // Keys each packet by stream index, size and data hash, leaving out dts, pts and duration, so
    // a copy with shifted timestamps still matches.
    if (fields.size() >= 6) hashes.push_back(fields[0] + ":" + fields[4] + ":" + fields[5]);
  }
  return hashes;
}

bool ProbeSaysEquirectangular(const std::string& path) {
  const std::string text = RunCommand("ffprobe -v error -select_streams v:0 -show_streams '" + path + "'");
  return text.find("projection=equirectangular") != std::string::npos;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TempDir::TempDir() {
  char name[] = "/tmp/kuvo-convert-XXXXXX";
  // mkdtemp replaces the XXXXXX in name in place, so the returned pointer is that array.
  path = std::string(mkdtemp(name)) + "/";
}

TempDir::~TempDir() { RunCommand("rm -rf '" + path + "'"); }

const engine::EngineTable& ConvertLibrary() {
  // The lambda runs once, on the first call, and the bound table lasts for the rest of the
  // process.
  static engine::EngineTable table = [] {
    engine::EngineTable t;
    engine::LibraryNames names;
    names.convert = KUVO_CONVERT_LIBRARY;
    engine::BindEngine(&t, names);
    return t;
  }();
  return table;
}

int SynthTrans(std::vector<std::string> args, int rotation, int highQuality) {
  std::vector<char*> argv;
  // synth_trans takes non-const char pointers, so they come from data() on the by-value copy of
  // args.
  for (auto& a : args) argv.push_back(a.data());
  return ConvertLibrary().synth_trans(static_cast<int32_t>(argv.size()), argv.data(), rotation, 0, highQuality);
}

}  // namespace kuvo::test
