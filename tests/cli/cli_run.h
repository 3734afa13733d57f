#pragma once
// Runs kuvo-cli as a user does, and the little the tests need around it.
#include <set>
#include <string>
#include <vector>

namespace kuvo::clitest {

struct CliRun {
  int status = -1;      // exit status, or -1 when it did not exit
  int signal = 0;       // the signal that ended it, if one did
  std::string output;   // standard output and error together
};

// kuvo-cli with `args` (no shell: names are passed as they are), with extra
// environment entries ("LC_ALL=C") and, when `asUser` is set, as the user
// "nobody" (root reads every file; nobody does not), in `cwd` when given.
CliRun RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env = {}, bool asUser = false,
           const std::string& cwd = {});

// Starts kuvo-cli and returns its pid (for tests that signal it).
int StartCli(const std::vector<std::string>& args);

// Every name in a folder, hidden ones included.
std::set<std::string> Everything(const std::string& folder);
// True when a SafeOutput temporary file is in the folder.
bool HasTemporaryFile(const std::string& folder);

std::string Slurp(const std::string& path);
void Spit(const std::string& path, const std::string& bytes);

// A fresh folder, readable by all (for the "nobody" runs), removed afterwards.
struct Scratch {
  std::string dir;  // no trailing '/'
  Scratch();
  ~Scratch();
  std::string operator/(const std::string& name) const { return dir + "/" + name; }
};

}  // namespace kuvo::clitest
