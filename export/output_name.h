#pragma once
// The converter's output names: the input's file name with "_kuvo_<n>.mp4"
// (videos) or "_kuvo_<n>.jpg" (photos) in place of its extension, n the
// first number for which no file exists in the output folder yet:
// A.MP4 gives A_kuvo_0.mp4, then A_kuvo_1.mp4 once that exists. Flat
// videos cut out of a clip are "_flat_<n>.mp4", so they never pass for
// stitched panoramas.
#include <string>

#include "platform/output_claim.h"

namespace kuvo::exporter {

enum class OutputKind { kVideo, kPhoto, kFlatVideo };

// Full output path in `folder` for the input file name (a path is allowed:
// only its last component counts). Empty when the name is empty or no free
// number is found.
std::string BuildOutputName(const std::string& folder, const std::string& inputName, OutputKind kind);

// The same first free name, claimed through `claim` so that no other job
// (another process included) takes it before the output is renamed onto
// it. Empty, with the reason in `why`, when the folder refuses or no
// number is free.
std::string ClaimOutputName(const std::string& folder, const std::string& inputName, OutputKind kind,
                            OutputNameClaim* claim, std::string* why);

}  // namespace kuvo::exporter
