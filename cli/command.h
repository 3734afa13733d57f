#pragma once
// kuvo-cli subcommands register themselves here, one file each
// (cli/cmd_<name>.cpp), so adding a command touches no shared table:
//
//   static const bool registered = kuvo::cli::RegisterCommand(
//       {"probe", "probe [--json] FILE", "what a camera file holds", &RunProbe});
//
// A command gets argv without the program name (argv[0] is the command) and
// returns the process exit status.
#include <string>
#include <vector>

namespace kuvo::cli {

struct Command {
  const char* name;
  const char* usage;
  const char* summary;
  int (*run)(int argc, char** argv);
};

bool RegisterCommand(const Command& command);
const std::vector<Command>& Commands();

// How a command names a result code: "code N: what it means".
inline std::string CodeText(int code, const char* meaning) {
  return "code " + std::to_string(code) + ": " + meaning;
}

}  // namespace kuvo::cli
