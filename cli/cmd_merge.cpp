// kuvo-cli merge: joins stitched MP4 files end to end through
// libconvert.so, with the merger's list file and argument vector.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calibration/spherical_metadata.h"
#include "cli/argument_walk.h"
#include "cli/command.h"
#include "cli/input_report.h"
#include "cli/library_job.h"
#include "export/job_arguments.h"
#include "export/merge_files.h"
#include "platform/safe_output.h"

namespace kuvo::cli {
namespace {

// Printed when --output or every IN is missing, and with --help.
constexpr const char* kUsage = "merge [--overwrite] --output FILE [--] IN...";

constexpr const char* kHelp =
    "Joins the stitched MP4 files IN... end to end, without re-encoding, into FILE.\n"
    "\n"
    "  --output FILE   the joined file\n"
    "  --overwrite     replace FILE if it exists; without it an existing FILE is refused\n"
    "  --              end of options: names after it may start with '-'\n"
    "\n"
    "FILE appears only once complete; it is never one of the inputs.\n"
    "Exit status: 0 done; 1 failed; 2 bad arguments; 128+N stopped by signal N.\n";

// Every check runs before anything is written: each input must be a readable MP4, hold no line
// break, be stitched and differ from FILE, and FILE must not exist unless --overwrite is given.
// Only then is the list file written and the library bound.
int RunMerge(int argc, char** argv) {
  std::string output;
  std::vector<std::string> inputs;
  bool overwrite = false;
  const std::optional<int> status =
      WalkArguments(argc, argv, {"merge", kUsage, kHelp}, [&](Argument& a) -> std::optional<int> {
        if (a.IsName()) {
          inputs.push_back(a.Word());
        } else if (a.Is("--overwrite")) {
          overwrite = true;
        } else if (!a.Takes("--output", &output)) {
          return a.Unknown();
        }
        return std::nullopt;
      });
  if (status) return *status;
  if (output.empty() || inputs.empty()) {
    std::fprintf(stderr, "usage: kuvo-cli %s\n", kUsage);
    return 2;
  }
  for (const std::string& in : inputs) {
    // The first input that fails the check ends the command with 1.
    if (!ReportInputProblem("merge", in, MediaKind::kMp4)) return 1;
  }
  for (const std::string& in : inputs) {
    // A path holding '\n' or '\r' is refused, since the list file of inputs cannot carry it.
    if (in.find('\n') != std::string::npos || in.find('\r') != std::string::npos) {
      std::fprintf(stderr, "kuvo-cli merge: a path with a line break cannot be listed: %s\n", in.c_str());
      return 1;
    }
    // IsStitchedMp4 also answers 0 when the file cannot be read, so such a file is reported as not
    // stitched.
    if (!IsStitchedMp4(in.c_str())) {
      std::fprintf(stderr, "kuvo-cli merge: This file is not yet stitched, please stitch firstly!\nFile Path: %s\n",
                   in.c_str());
      return 1;
    }
  }
  for (const std::string& in : inputs) {
    // Names differ from file identity, so the comparison goes through IsSameFile rather than
    // string equality.
    if (IsSameFile(output, in)) {
      std::fprintf(stderr, "kuvo-cli merge: %s is the input %s; it is not written over\n", output.c_str(), in.c_str());
      return 1;
    }
  }
  struct stat existing {};
  // lstat looks at the name itself, so a symbolic link at FILE counts as existing even when it
  // points nowhere.
  if (!overwrite && lstat(output.c_str(), &existing) == 0) {
    std::fprintf(stderr, "kuvo-cli merge: %s exists already (give --overwrite to replace it)\n", output.c_str());
    return 1;
  }
  std::string why;
  const std::string list = exporter::WriteMergeList(inputs, &why);
  if (list.empty()) {
    std::fprintf(stderr, "kuvo-cli merge: cannot write the list of files to join: %s\n", why.c_str());
    return 1;
  }
  engine::EngineTable table;
  if (!BindConversionLibrary(&table)) {
    // No job owns the list file yet, so it is removed here.
    unlink(list.c_str());
    return 1;
  }
  exporter::LibraryJob job;
  job.arguments = exporter::BuildMergeArguments(list, LibraryPath(output));
  // Refused above; a file that takes the name meanwhile is not replaced either.
  if (!overwrite) job.arguments.insert(job.arguments.begin() + 1, "-n");
  job.outputPath = output;
  job.removeAfter.push_back(list);  // gone whatever the outcome
  return RunLibraryJob(table, std::move(job));
}

const bool registered = RegisterCommand({"merge", kUsage, "join stitched MP4 files end to end", &RunMerge});

}  // namespace
}  // namespace kuvo::cli
