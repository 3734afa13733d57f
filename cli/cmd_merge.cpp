// kuvo-cli merge: joins stitched MP4 files end to end through
// libconvert.so, with the merger's list file and argument vector.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calibration/spherical_metadata.h"
#include "cli/command.h"
#include "cli/library_job.h"
#include "export/job_arguments.h"
#include "export/merge_files.h"

namespace kuvo::cli {
namespace {

constexpr const char* kUsage = "merge --output FILE IN...";

int RunMerge(int argc, char** argv) {
  std::string output;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--output" && i + 1 < argc) {
      output = argv[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "kuvo-cli merge: unknown option %s\nusage: kuvo-cli %s\n", a.c_str(), kUsage);
      return 2;
    } else {
      inputs.push_back(a);
    }
  }
  if (output.empty() || inputs.empty()) {
    std::fprintf(stderr, "usage: kuvo-cli %s\n", kUsage);
    return 2;
  }
  for (const std::string& in : inputs) {
    if (in.find('\n') != std::string::npos || in.find('\r') != std::string::npos) {
      std::fprintf(stderr, "kuvo-cli merge: a path with a line break cannot be listed: %s\n", in.c_str());
      return 1;
    }
    if (!IsStitchedMp4(in.c_str())) {
      std::fprintf(stderr, "kuvo-cli merge: This file is not yet stitched, please stitch firstly!\nFile Path: %s\n",
                   in.c_str());
      return 1;
    }
  }
  const std::string list = exporter::WriteMergeList(inputs);
  if (list.empty()) {
    std::fprintf(stderr, "kuvo-cli merge: cannot write the list file\n");
    return 1;
  }
  engine::EngineTable table;
  if (!BindConversionLibrary(&table)) {
    unlink(list.c_str());
    return 1;
  }
  exporter::LibraryJob job;
  job.arguments = exporter::BuildMergeArguments(list, output);
  job.outputPath = output;
  job.removeAfter.push_back(list);  // gone whatever the outcome
  return RunLibraryJob(table, std::move(job));
}

const bool registered = RegisterCommand({"merge", kUsage, "join stitched MP4 files end to end", &RunMerge});

}  // namespace
}  // namespace kuvo::cli
