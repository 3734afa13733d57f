#pragma once
// Walks the markers of a JPEG file before anything is decoded and refuses
// the coding processes and markers the decoder does not take: lossless,
// hierarchical and arithmetic frames (SOF3, SOF5 to SOF7, SOF9 to SOF11,
// SOF13 to SOF15), DAC and every marker it does not know. Sequential
// pictures are walked up to their first SOS; progressive ones to EOI,
// because their later scans bring markers of their own.
#include <cstdint>

#include "jpeg/buffered_reader.h"

namespace kuvo::jpeg {

// A progressive picture with more scans than this is refused: every scan
// walks the whole coefficient buffer, so hostile files could stall the
// decoder with thousands of empty scans. Real encoders write about ten.
constexpr int kMaxProgressiveScans = 1000;

// kOk, kUnsupported or kDataEnded. Leaves the reader wherever it stopped.
int32_t CheckMarkers(BufferedReader& in);

}  // namespace kuvo::jpeg
