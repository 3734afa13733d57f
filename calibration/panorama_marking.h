#pragma once
// Files marked as panoramas in a way the program does not take as stitched:
// they are refused like any file without a calibration record, but the
// person is told it is a panorama whose marking is not recognised rather
// than that no qualified camera took it.
namespace kuvo {

// True for an MP4 whose spherical-video box does not say "spherical" (or is
// no readable XML), or whose video sample entry carries the boxes of the
// newer spherical-video format ("sv3d", "st3d"); and for a JPEG (by the
// still-image rule) whose XMP names GPano properties that IsStitchedJpeg
// does not accept. False for files the panorama check accepts, for files
// without any such marking, and on every read failure.
bool HasUnrecognisedPanoramaMarking(const char* path);

}  // namespace kuvo
