#pragma once
// Whether a file may be played, and how: reads its camera type, its frame
// size and, for fisheye cameras, builds its lens tables. Plain C++ (the
// player's window side lives in vlc_player.*).
#include <cstdint>
#include <string>

#include "calibration/file_acceptance.h"
#include "mp4/structure_check.h"

namespace kuvo {

struct CameraProbe {
  int32_t nCameraType = 0;  // ReadCameraType's answer (or its error code)
  int32_t nWidth = 0;       // frame size MediaInfo reports, 0 when unknown
  int32_t nHeight = 0;
  int32_t nStartMode = 2;   // 3 for a single fisheye, 2 otherwise
  bool bLensTables = false; // table A (and B for a dual fisheye) were built
  int32_t nTableResult = 0; // the lens-table builder's result when it ran
  bool bTooLarge = false;   // the frame is beyond calibration/picture_limits.h
  ViewModeSet modes = ViewModeSet::kNone;  // the view modes offered for it
  // A video whose MP4 claims what cannot be: refused before any media
  // library reads it (one that believes the claim can spin for a minute).
  Mp4StructureReport structure;
};

// The one decision on whether the program shows a file, and how: the
// player, the converter, kuvo-cli probe and view all take it from here.
// Returns 0 accepted, 1 not from a qualified camera and not a stitched
// panorama (or its lens record is unusable, its frames too large, its MP4
// structure hostile). The tables must hold the
// dual-fisheye size (18,824 floats) each; table B is left alone for a single
// fisheye. Path in UTF-8; an empty path is passed on as none.
int ProbeCameraFile(bool bImage, const std::string& path, float* pTableA, float* pTableB, CameraProbe* out);

// Why ProbeCameraFile refused a file, in English for the command line
// ("refused: ..."); the windows say the same in the interface language.
std::string DescribeRefusal(const CameraProbe& probe);

}  // namespace kuvo
