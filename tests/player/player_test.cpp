// The player on the real engine and renderer under an X server, with
// generated files: acceptance, the frame path, events and states.
#include <gtest/gtest.h>

#include <QWindow>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include <QImage>
#include <memory>

#include "engine/vlc_player.h"
#include "render/opengl_render.h"
#include "tests/player/player_test_support.h"
#include "ui/bars/player_messages.h"
#include "ui/bars/video_control.h"
#include "ui/main/main_window.h"

namespace kuvo::test {
namespace {

class PlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    EnsureApp();
    dir = new std::string(ScratchDir());
    ASSERT_TRUE(MakeVideo(Path("stitched.mp4"), 640, 320, 2.0));
    ASSERT_TRUE(InsertMoovBoxes(Path("stitched.mp4"), StitchedMarker()));
    ASSERT_TRUE(MakeVideo(Path("long.mp4"), 640, 320, 6.0));
    ASSERT_TRUE(InsertMoovBoxes(Path("long.mp4"), StitchedMarker()));
    // Long enough that a loaded machine, whose first frames come late and
    // are dropped while the context and meshes are set up, still draws some.
    ASSERT_TRUE(MakeVideo(Path("dual.mp4"), 1920, 960, 3.0));
    ASSERT_TRUE(InsertMoovBoxes(Path("dual.mp4"), CameraUserData(2)));
  }
  static void TearDownTestSuite() { RemoveScratchDir(dir); }
  static std::string Path(const std::string& name) { return *dir + name; }

  void SetUp() override {
    owner = std::make_unique<OwnerWindow>();
    owner->resize(640, 360);
    video = new CVideoControl(owner.get());
    video->setGeometry(0, 0, 640, 360);
    owner->show();
    player = std::make_unique<CVlcPlayer>();
    ASSERT_TRUE(player->PlaybackReady()) << player->BindingProblems().Describe();
    player->SetVideoWindow(video);
    player->SetEventSink(&PostPlayerEventToOwner);
    owner->player = player.get();
  }
  void TearDown() override {
    player->Close();
    player.reset();
    owner.reset();
  }

  // Probe, open and play a video; true when frames are being drawn.
  bool StartVideo(const std::string& path) {
    if (player->ProbeFile(false, path) != 0) return false;
    if (player->Open(path, false) != 1) return false;
    player->Play();
    const uint64_t before = player->FramesDrawn();
    return WaitFor([&] { return player->FramesDrawn() > before + 3; }, 30000);
  }

  static std::string* dir;
  std::unique_ptr<OwnerWindow> owner;
  CVideoControl* video = nullptr;
  std::unique_ptr<CVlcPlayer> player;
};
std::string* PlayerTest::dir = nullptr;

TEST_F(PlayerTest, StitchedVideoPlaysToItsEndWithEvents) {
  ASSERT_EQ(player->ProbeFile(false, Path("stitched.mp4")), 0);
  EXPECT_EQ(player->StartMode(), 2);
  EXPECT_EQ(player->FrameWidth(), 640);
  EXPECT_EQ(player->FrameHeight(), 320);
  ASSERT_EQ(player->Open(Path("stitched.mp4"), false), 1);
  EXPECT_EQ(player->State(), kStateOpened);
  player->Play();
  EXPECT_EQ(player->State(), kStatePlaying);

  ASSERT_TRUE(WaitFor([&] { return owner->Count(msg::kPlayerEvent, PLAYER_END) > 0; }, 15000));
  const auto* playing = owner->Last(msg::kPlayerEvent, PLAYER_PLAYING);
  ASSERT_NE(playing, nullptr);
  EXPECT_NEAR(playing->lParam, 2000, 100);  // duration in ms
  EXPECT_GE(owner->Count(msg::kPlayerPosition), 5);
  EXPECT_EQ(owner->Last(msg::kPlayerEvent, PLAYER_END)->lParam, 0x4FC);
  // 2 s at 25 frames per second through the renderer; a loaded machine
  // makes the engine skip some late pictures.
  EXPECT_GE(player->FramesDrawn(), 20u);
  EXPECT_EQ(player->State(), kStateStopped);  // the owner stopped it
  EXPECT_TRUE(player->Renderer()->UsesBlendingShader() == false);
}

TEST_F(PlayerTest, PauseSeekStopAndReopen) {
  ASSERT_TRUE(StartVideo(Path("long.mp4")));
  player->Pause();
  EXPECT_EQ(player->State(), kStatePaused);
  ASSERT_TRUE(WaitFor([&] { return owner->Count(msg::kPlayerEvent, PLAYER_PAUSED) > 0; }, 5000));
  const int64_t pausedAt = player->GetTime();
  Pump(400);
  EXPECT_LE(player->GetTime() - pausedAt, 50);

  player->Play();
  player->SetPosition(50);
  ASSERT_TRUE(WaitFor([&] { return player->GetTime() >= 2900; }, 5000)) << player->GetTime();
  EXPECT_EQ(player->GetLength(), 6000);

  player->Stop();
  EXPECT_EQ(player->State(), kStateStopped);
  EXPECT_FALSE(player->HasMediaPlayer());
  EXPECT_EQ(player->GetTime(), 0);

  ASSERT_TRUE(StartVideo(Path("long.mp4")));
  EXPECT_LT(player->GetTime(), 2000);
}

TEST_F(PlayerTest, SecondFileWhilePlayingEndsTheFirstSynchronouslyAndKeepsEngineAndRenderer) {
  ASSERT_TRUE(StartVideo(Path("long.mp4")));
  libvlc_instance_t* instance = player->EngineInstance();
  COpenglRender* render = player->Renderer();

  owner->messages.clear();
  ASSERT_EQ(player->ProbeFile(false, Path("stitched.mp4")), 0);
  owner->inCall = true;
  ASSERT_EQ(player->Open(Path("stitched.mp4"), false), 1);
  owner->inCall = false;
  const auto* end = owner->Last(msg::kPlayerEvent, PLAYER_END);
  ASSERT_NE(end, nullptr);
  EXPECT_TRUE(end->sent);
  EXPECT_EQ(end->lParam, 0);
  EXPECT_EQ(player->EngineInstance(), instance);
  EXPECT_EQ(player->Renderer(), render);

  player->Play();
  const uint64_t before = player->FramesDrawn();
  EXPECT_TRUE(WaitFor([&] { return player->FramesDrawn() > before + 3; }, 30000));
}

// The engine's own snapshot and recording of a panorama, through libvlc
// 3's public means.
TEST_F(PlayerTest, EngineSnapshotAndRecording) {
  ASSERT_TRUE(StartVideo(Path("long.mp4")));
  std::string shot;
  ASSERT_EQ(player->TakeEngineSnapshot(&shot), 0);
  EXPECT_NE(shot.find("/snapshots/"), std::string::npos);
  EXPECT_TRUE(WaitFor([&] { return QImage(QString::fromStdString(shot)).width() == 640; }, 5000)) << shot;
  std::filesystem::remove(shot);

  std::string record;
  ASSERT_EQ(player->ToggleEngineRecording(&record), 0);
  EXPECT_TRUE(player->IsEngineRecording());
  const uint64_t before = player->FramesDrawn();
  EXPECT_TRUE(WaitFor([&] { return player->FramesDrawn() > before + 20; }, 10000));  // still shown
  ASSERT_EQ(player->ToggleEngineRecording(), 0);
  EXPECT_FALSE(player->IsEngineRecording());
  const std::string probe = "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + record + "' > /dev/null";
  EXPECT_EQ(std::system(probe.c_str()), 0) << record;
  std::filesystem::remove(record);

  player->Stop();
  EXPECT_EQ(player->ToggleEngineRecording(), -1);  // nothing when stopped
}

// Which files are accepted, in which mode they start, and whether they
// play (videos) or show (stills).
struct AcceptCase {
  const char* name;
  int result;
  int mode;
  int cameraType;
};

TEST_F(PlayerTest, AcceptanceOfGeneratedFiles) {
  ASSERT_TRUE(MakeVideo(Path("plain.mp4"), 640, 360, 1.0));
  ASSERT_TRUE(MakeVideo(Path("single.mp4"), 1920, 1080, 3.0));
  ASSERT_TRUE(InsertMoovBoxes(Path("single.mp4"), CameraUserData(1)));
  ASSERT_TRUE(MakeVideo(Path("type512.mp4"), 640, 360, 1.0));
  ASSERT_TRUE(InsertMoovBoxes(Path("type512.mp4"), CameraUserData(1000)));
  ASSERT_TRUE(MakeJpeg(Path("stitched.jpg"), 1024, 512, {StitchedXmp()}));
  ASSERT_TRUE(MakeJpeg(Path("dual.jpg"), 1920, 960, {ExifWithRecord(2)}));
  ASSERT_TRUE(MakeJpeg(Path("plain.jpg"), 800, 600, {}));

  const AcceptCase cases[] = {
      {"plain.mp4", 1, 2, 0},     {"stitched.mp4", 0, 2, 0},  {"dual.mp4", 0, 2, 2},  {"single.mp4", 0, 3, 1},
      {"type512.mp4", 0, 2, 512}, {"stitched.jpg", 0, 2, 0},  {"dual.jpg", 0, 2, 2},  {"plain.jpg", 1, 2, 0},
  };
  for (const AcceptCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    const bool image = path.ends_with(".jpg");
    ASSERT_EQ(player->ProbeFile(image, path), c.result);
    EXPECT_EQ(player->StartMode(), c.mode);
    if (c.cameraType != 0) {
      EXPECT_EQ(player->CameraType(), c.cameraType);
    }
    if (c.result != 0) continue;
    ASSERT_EQ(player->Open(path, image), 1);
    if (image) {
      player->Refresh();
      EXPECT_EQ(player->Renderer()->ShownMode(), c.mode);
    } else {
      player->Play();
      const uint64_t before = player->FramesDrawn();
      EXPECT_TRUE(WaitFor([&] { return player->FramesDrawn() > before + 3; }, 30000));
      EXPECT_EQ(player->Renderer()->ShownMode(), c.mode);
      EXPECT_EQ(player->Renderer()->UsesBlendingShader(), c.cameraType == 2);
      player->Stop();
    }
  }
}

// A still image after a video and a video after a still image: the GL
// context leaves one thread before the other takes it, so both draw.
TEST_F(PlayerTest, StillImageAndVideoTakeTurnsWithTheContext) {
  ASSERT_TRUE(MakeJpeg(Path("turn.jpg"), 1024, 512, {StitchedXmp()}));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(StartVideo(Path("long.mp4")));
    ASSERT_EQ(player->ProbeFile(true, Path("turn.jpg")), 0);
    ASSERT_EQ(player->Open(Path("turn.jpg"), true), 1);
    EXPECT_FALSE(player->HasMediaPlayer());  // the video was stopped through its owner
    EXPECT_TRUE(player->IsImageMode());
    player->Refresh();
    Pump(100);
  }
  ASSERT_TRUE(StartVideo(Path("long.mp4")));
  EXPECT_FALSE(player->IsImageMode());
}

struct PaddedProbe {
  std::atomic<uint32_t> width{0}, height{0};
  std::atomic<int> brightRows{-1};
};

// The decoder pads a 1920 x 960 picture to 1920 x 962; the frame handed to
// the renderer must still be the picture, unscaled.
TEST_F(PlayerTest, PaddedDecoderFramesLandUnscaled) {
  ASSERT_TRUE(MakeVideo(Path("lines.mp4"), 1920, 960, 1.0, false, "color=c=black",
                        "drawbox=x=0:y=100:w=1920:h=1:color=white:t=fill,"
                        "drawbox=x=0:y=900:w=1920:h=1:color=white:t=fill"));
  ASSERT_TRUE(InsertMoovBoxes(Path("lines.mp4"), StitchedMarker()));
  PaddedProbe probe;
  player->SetFrameObserver(
      [](void* user, const uint8_t* pixels, uint32_t w, uint32_t h) {
        auto* p = static_cast<PaddedProbe*>(user);
        p->width = w;
        p->height = h;
        // Bit mask of the bright rows among 100 and 900 and their neighbours.
        int mask = 0;
        const uint32_t rows[] = {99, 100, 101, 899, 900, 901, 902};
        for (int i = 0; i < 7; ++i) {
          if (rows[i] < h && pixels[(size_t(rows[i]) * w + 400) * 4 + 1] > 128) mask |= 1 << i;
        }
        p->brightRows = mask;
      },
      &probe);
  const bool started = StartVideo(Path("lines.mp4"));
  // The observer writes into this frame: no picture may arrive after it.
  player->Stop();
  player->SetFrameObserver(nullptr, nullptr);
  ASSERT_TRUE(started);
  EXPECT_EQ(probe.width, 1920u);
  EXPECT_EQ(probe.height, 960u);
  EXPECT_EQ(probe.brightRows, (1 << 1) | (1 << 4));
}

}  // namespace
}  // namespace kuvo::test
