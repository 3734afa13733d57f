#pragma once
// Shared by the player's window tests: the application object, waiting on
// the event loop, and generated media (ffmpeg for the pictures, the fixture
// builders for calibration records and panorama markers).
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "tools/fixtures/record_writer.h"

namespace kuvo {
class CVlcPlayer;
}

namespace kuvo::test {

using fixtures::Bytes;

// The process's QApplication, made on first use.
void EnsureApp();
// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
bool WaitFor(const std::function<bool()>& done, int ms);
void Pump(int ms);

// A fresh folder under the system's temporary folder.
std::string ScratchDir();
// Removes the folder and everything in it, and forgets it.
void RemoveScratchDir(std::string*& dir);

// H.264 video (and AAC sound) from an ffmpeg test source. `source` is an
// ffmpeg lavfi video source with its options but without the size.
// `filter`, when given, is applied to the picture (-vf).
bool MakeVideo(const std::string& path, int width, int height, double seconds, bool audio = true,
               const std::string& source = "testsrc2", const std::string& filter = "", int fps = 25);
// Puts boxes at the front of the file's "moov" box (which ffmpeg writes
// last, so no chunk offset moves).
bool InsertMoovBoxes(const std::string& path, const Bytes& boxes);

// Calibration user data ("udta" box) of a camera of the given type, with a
// lens record fitting it.
Bytes CameraUserData(int cameraType);
// The calibration record alone (for a JPEG's Exif segment).
Bytes CameraRecord(int cameraType);
// The spherical-video box that marks a stitched MP4.
Bytes StitchedMarker();

// A JPEG of a test pattern behind the given segments.
bool MakeJpeg(const std::string& path, int width, int height, const std::vector<Bytes>& segments);
Bytes ExifWithRecord(int cameraType);
Bytes StitchedXmp();

// Stands in for the main window as the video area's owner: records every
// message and, like the main window, stops the player on PLAYER_END.
class OwnerWindow : public QWidget {
 public:
  struct Message {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
    bool sent;  // delivered synchronously (inside another call)
  };
  CVlcPlayer* player = nullptr;
  std::vector<Message> messages;
  bool inCall = false;  // set by tests around a player call

  int Count(uint32_t msg, uintptr_t wParam) const;
  int Count(uint32_t msg) const;
  const Message* Last(uint32_t msg, uintptr_t wParam) const;

 protected:
  bool event(QEvent* e) override;
};

}  // namespace kuvo::test
