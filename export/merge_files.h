#pragma once
// The merger's files: the list it hands the conversion library, written
// privately into the per-user temporary folder, and the name of the joined
// file.
#include <ctime>
#include <string>
#include <vector>

namespace kuvo::exporter {

// Writes the concat list of `inputs` into a new file only the user can read
// ("filelist-PID-XXXXXX" in the per-user temporary folder). Empty path when
// it cannot be written (why, in `why` when given), or when a path holds a
// line break the list cannot carry. Relative paths are listed from the
// current folder. Lists of merges whose process is gone (killed outright)
// are removed first.
std::string WriteMergeList(const std::vector<std::string>& inputs, std::string* why = nullptr);

// "<folder>YYYYMMDDhhmmss_merge.mp4" of the local time; when a file of that
// name exists already (two merges in one second), "_1", "_2", ... is added
// before ".mp4" so an earlier merge is never overwritten.
std::string MergeOutputPath(const std::string& folder, const std::tm& localTime);

}  // namespace kuvo::exporter
