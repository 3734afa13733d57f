#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/command.h"
#include "cli/window_commands.h"
#include "engine/camera_probe_task.h"
#include "platform/folders.h"
#include "platform/program_version.h"
#include "platform/safe_output.h"

namespace kuvo::cli {

namespace {
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}
}  // namespace

bool RegisterCommand(const Command& command) {
  Registry().push_back(command);
  return true;
}

const std::vector<Command>& Commands() { return Registry(); }

}  // namespace kuvo::cli

namespace {
const kuvo::cli::Command* FindCommand(const char* name) {
  for (const auto& c : kuvo::cli::Commands()) {
    if (!std::strcmp(name, c.name)) return &c;
  }
  return nullptr;
}

void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: kuvo-cli COMMAND [options]\n\ncommands:\n");
  for (const auto& c : kuvo::cli::Commands()) {
    std::fprintf(out, "  %-60s %s\n", c.usage, c.summary);
  }
  for (const auto& w : kuvo::cli::kWindowCommands) {
    if (!FindCommand(w.name)) std::fprintf(out, "  %-60s %s\n", w.usage, w.summary);
  }
  std::fprintf(out,
               "\noptions:\n"
               "  -h, --help     print this help and exit (COMMAND --help: the command's own help)\n"
               "  --version      print the version and exit\n");
}

// A command that draws through OpenGL is run by the executable that links
// the window layers, from the same folder as this one.
int HandOver(const char* name, char** argv) {
  for (const auto& w : kuvo::cli::kWindowCommands) {
    if (std::strcmp(name, w.name)) continue;
    std::string path = kuvo::FindProgramPart(kuvo::cli::kWindowExecutable);
    if (path.empty()) path = kuvo::ExecutableFolder() + kuvo::cli::kWindowExecutable;
    argv[0] = const_cast<char*>(path.c_str());
    execv(path.c_str(), argv);
    std::fprintf(stderr, "kuvo-cli: '%s' needs %s: %s\n", name, path.c_str(), std::strerror(errno));
    return 1;
  }
  return -1;
}
}  // namespace

int main(int argc, char** argv) {
  // Outputs written in this process (stitch-photo) leave no temporary file
  // behind when a signal ends it.
  kuvo::InstallOutputCleanupOnSignals();
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    PrintUsage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  if (!std::strcmp(argv[1], "--version")) {
    std::printf("kuvo-cli %s\n", kuvo::ProgramVersion());
    return 0;
  }
  if (const auto* c = FindCommand(argv[1])) {
    const int status = c->run(argc - 1, argv + 1);
    if (kuvo::CameraProbeTask::StillRunning() > 0) {
      // A file's examination was given up on and still runs inside a media
      // library; a normal exit would destroy that library's globals under it.
      std::fflush(nullptr);
      _exit(status);
    }
    return status;
  }
  if (const int status = HandOver(argv[1], argv); status >= 0) return status;
  std::fprintf(stderr, "kuvo-cli: unknown command '%s'\n\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
