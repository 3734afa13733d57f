/*
 * Support for the player window tests: one process-wide QApplication, polling waits that keep Qt's
 * event loop turning, a scratch folder, and media generated by ffmpeg shell commands plus fixture
 * builders. A test video is written by MakeVideo and then patched by InsertMoovBoxes with a
 * calibration record or spherical marker. CameraRecord feeds both CameraUserData for MP4 files and
 * ExifWithRecord for JPEGs. OwnerWindow logs each window message the player posts or sends and
 * stops the player on PLAYER_END, so tests query the log through Count and Last.
 */
#include "tests/player/player_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "calibration/lens_records.h"
#include "calibration/spherical_metadata.h"
#include "engine/vlc_player.h"
#include "tools/fixtures/jpeg_fixture.h"
#include "tools/fixtures/mp4_fixture.h"

namespace kuvo::test {

void EnsureApp() {
  // Only one QApplication may exist; argc and argv are static because Qt keeps referring to them,
  // and the object is never deleted.
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "kuvo-player-tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  // The condition is checked before the deadline, so one already true returns true even with ms of
  // 0; a timeout returns false without a last check.
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    // Posted player messages reach OwnerWindow only here; the short sleep keeps the loop from
    // spinning.
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

void Pump(int ms) {
  // The condition never holds, so this just runs the event loop for ms.
  WaitFor([] { return false; }, ms);
}

std::string ScratchDir() {
  std::random_device rd;
  const auto dir = std::filesystem::temp_directory_path() / ("kuvo-player-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  // The trailing slash lets callers append a file name directly.
  return dir.string() + "/";
}

void RemoveScratchDir(std::string*& dir) {
  if (!dir) return;
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing; nulling dir makes a second call
  // do nothing.
  std::filesystem::remove_all(*dir, ignored);
  delete dir;
  dir = nullptr;
}

bool MakeVideo(const std::string& path, int width, int height, double seconds, bool audio, const std::string& source,
               const std::string& filter, int fps) {
  // A bare source gets its first option with '=', one with options gets ':', e.g. "color=c=black"
  // becomes "color=c=black:size=1920x960:rate=25".
  const char* glue = source.find('=') == std::string::npos ? "=" : ":";
  std::string cmd = "ffmpeg -loglevel error -y -f lavfi -i '" + source + glue + "size=" + std::to_string(width) +
                    "x" + std::to_string(height) + ":rate=" + std::to_string(fps) + "'";
  if (audio) cmd += " -f lavfi -i 'sine=frequency=440:sample_rate=48000'";
  if (!filter.empty()) cmd += " -vf '" + filter + "'";
  cmd += " -t " + std::to_string(seconds) + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
  if (audio) cmd += " -c:a aac -shortest";
  cmd += " '" + path + "'";
  return std::system(cmd.c_str()) == 0;
}

namespace {
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
}  // namespace

bool InsertMoovBoxes(const std::string& path, const Bytes& boxes) {
  Bytes file = fixtures::ReadFile(path);
  size_t at = 0;
  // Walks the top-level boxes, each led by a big-endian size that counts its own 8-byte header;
  // sizes below 8 are refused.
  while (at + 8 <= file.size()) {
    const uint32_t size = Be32(&file[at]);
    if (size < 8 || at + size > file.size()) return false;
    if (std::memcmp(&file[at + 4], "moov", 4) == 0) {
      // With moov last, growing it moves no media data, so chunk offsets stay valid; a 1000-byte
      // moov plus a 120-byte box becomes 1120 bytes.
      if (at + size != file.size()) return false;  // moov must be last
      PutBe32(&file[at], size + static_cast<uint32_t>(boxes.size()));
      file.insert(file.begin() + static_cast<long>(at + 8), boxes.begin(), boxes.end());
      return fixtures::WriteFile(path, file);
    }
    at += size;
  }
  return false;
}

Bytes CameraRecord(int cameraType) {
  std::vector<fixtures::RecordItem> items = {fixtures::UuidItem("0f8e5d2c-1b3a-4c6d-9e8f-7a6b5c4d3e2f"),
                                             fixtures::CameraTypeItem(cameraType)};
  // Other types, such as 1000, get only the uuid and camera type items.
  if (cameraType == 2) {
    DoubleFisheyeCameraPara p;
    std::memset(&p, 0, sizeof p);
    p.fFov = 200.0f;
    p.stPoint1 = {478.5f, 481.25f, 466.0f};
    p.stPoint2 = {482.25f, 479.5f, 468.5f};
    p.fRatio = 1.0f;
    items.push_back(fixtures::DualLensItem(p));
  } else if (cameraType == 1) {
    items.push_back(fixtures::SingleLensItem());
  }
  return fixtures::StoredRecord(items);
}

Bytes CameraUserData(int cameraType) { return fixtures::Box("udta", CameraRecord(cameraType)); }

Bytes StitchedMarker() {
  return fixtures::SphericalBox(std::string_view(kSphericalVideoPayload, kSphericalVideoPayloadSize));
}

bool MakeJpeg(const std::string& path, int width, int height, const std::vector<Bytes>& segments) {
  const Bytes jpeg = fixtures::EncodeJpeg(fixtures::TestPattern(width, height));
  if (jpeg.empty()) return false;
  return fixtures::WriteFile(path, fixtures::AssembleJpeg(segments, jpeg));
}

Bytes ExifWithRecord(int cameraType) { return fixtures::ExifSegment(CameraRecord(cameraType)); }

Bytes StitchedXmp() { return fixtures::StitchedXmpSegment(); }

int OwnerWindow::Count(uint32_t msg, uintptr_t wParam) const {
  int n = 0;
  for (const auto& m : messages) n += m.msg == msg && m.wParam == wParam;
  return n;
}

int OwnerWindow::Count(uint32_t msg) const {
  int n = 0;
  for (const auto& m : messages) n += m.msg == msg;
  return n;
}

// Searches from the back, so the newest match is returned; the pointer is invalidated when
// messages grows.
const OwnerWindow::Message* OwnerWindow::Last(uint32_t msg, uintptr_t wParam) const {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it)
    if (it->msg == msg && it->wParam == wParam) return &*it;
  return nullptr;
}

bool OwnerWindow::event(QEvent* e) {
  if (const WindowMessage* m = AsWindowMessage(e)) {
    // inCall is stored as sent, marking messages delivered while the test is inside a player call.
    messages.push_back({m->msg(), m->wParam(), m->lParam(), inCall});
    // Stopping here is why tests see the stopped state after PLAYER_END; returning true consumes
    // the message.
    if (m->msg() == msg::kPlayerEvent && m->wParam() == PLAYER_END && player) player->Stop();
    return true;
  }
  return QWidget::event(e);
}

}  // namespace kuvo::test
