#include <cstdio>
#include <cstring>

#include "cli/command.h"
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
void PrintUsage(FILE* out) {
  std::fprintf(out, "usage: kuvo-cli COMMAND [options]\n\ncommands:\n");
  for (const auto& c : kuvo::cli::Commands()) {
    std::fprintf(out, "  %-60s %s\n", c.usage, c.summary);
  }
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
  for (const auto& c : kuvo::cli::Commands()) {
    if (!std::strcmp(argv[1], c.name)) return c.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "kuvo-cli: unknown command '%s'\n\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
