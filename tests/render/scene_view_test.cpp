// The renderer against ground truth: fisheye pictures of the procedural
// scene, drawn in each view, must show at every pixel what the scene shows
// in the direction that pixel looks. Then the same through kuvo-cli view on
// camera files, as a user would run it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <signal.h>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <vector>

#include "calibration/lens_geometry.h"
#include "calibration/lens_records.h"
#include "calibration/lens_tables.h"
#include "calibration/spherical_metadata.h"
#include "engine/picture_files.h"
#include "mp4/container_result.h"
#include "gl_test_support.h"
#include "render/opengl_render.h"
#include "tests/lens/lens_test_cameras.h"
#include "tools/fixtures/camera_files.h"
#include "tools/fixtures/record_writer.h"
#include "tools/scene/fisheye_render.h"

namespace kuvo {
namespace {

using namespace kuvo::test;
constexpr int kSceneWidth = 2048;

const fixtures::RgbImage& Scene() {
  static const fixtures::RgbImage image = scene::MakeEquirectScene(kSceneWidth);
  return image;
}

// Model points of the meshes -> scene directions, through the lens tables'
// own grid: the sphere's front pole (+x) is lens A's axis and its longitude
// runs from +z towards +y; the cap's pole (+y) is the single lens's axis.
scene::Vec3 SphereDirection(const Vec3& p) {
  const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  return scene::DualGridVector(std::acos(std::clamp(p[0] / n, -1.0, 1.0)), std::atan2(p[1], p[2]));
}
scene::Vec3 CapDirection(const Vec3& p) {
  const double n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  const double phi = std::atan2(p[2], p[0]);
  return scene::SingleLensVector(std::acos(std::clamp(p[1] / n, -1.0, 1.0)), M_PI - phi);
}

// How far (in colour steps) a channel lies outside the range the scene spans
// within `radius` scene pixels of the direction (wider in longitude towards
// the poles, where a pixel covers less angle); 0 when all lie inside.
int OutsideScene(const scene::Vec3& v, const Rgb& rgb, int radius) {
  const fixtures::RgbImage& img = Scene();
  const scene::Direction d = scene::ToDirection(v);
  const int W = img.width, H = img.height;
  const int cx = static_cast<int>(std::floor((d.lon + M_PI) / (2 * M_PI) * W));
  const int cy = static_cast<int>(std::floor((M_PI / 2 - d.lat) / M_PI * H));
  const int rx = std::min(W / 2, static_cast<int>(std::ceil(radius / std::max(std::cos(d.lat), 0.02))));
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (int y = std::max(0, cy - radius); y <= std::min(H - 1, cy + radius); ++y) {
    for (int x = cx - rx; x <= cx + rx; ++x) {
      const uint8_t* px = img.At(((x % W) + W) % W, y);
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::min<int>(lo[i], px[i]);
        hi[i] = std::max<int>(hi[i], px[i]);
      }
    }
  }
  int outside = 0;
  for (int i = 0; i < 3; ++i) outside = std::max({outside, lo[i] - rgb[i], rgb[i] - hi[i]});
  return outside;
}

struct SceneMatch {
  int compared = 0;
  int misses = 0;
};

SceneMatch MatchScene(const QImage& image, const Camera& cam, const SurfaceHit& hit,
                      scene::Vec3 (*toScene)(const Vec3&), int slack,
                      const std::function<bool(const Vec3&)>& onlyWhere = nullptr) {
  SceneMatch m;
  VisitShownPoints(image, cam, hit, [&](int x, int y, const Vec3& p) {
    if (onlyWhere && !onlyWhere(p)) return;
    ++m.compared;
    const int outside = OutsideScene(toScene(p), PixelAt(image, x, y), 6);
    if (outside > slack && ++m.misses <= 5) {
      ADD_FAILURE() << "pixel " << x << "," << y << " is " << outside << " steps off the scene";
    }
  });
  std::printf("%d pixels against the scene, %d misses\n", m.compared, m.misses);
  return m;
}

Frame ToBgra(const fixtures::RgbImage& rgb) {
  return MakeFrame(rgb.width, rgb.height, [&](double x, double y) {
    const uint8_t* p = rgb.At(static_cast<int>(x), static_cast<int>(y));
    return Rgb{p[0], p[1], p[2]};
  });
}

class SceneView : public testing::Test {
 protected:
  std::string Path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }
  QTemporaryDir dir;
};

TEST_F(SceneView, DualFisheyeSceneOnTheSphereWithoutASeam) {
  const int w = 1024, h = 512;
  QWindow window;
  window.resize(300, 300);
  COpenglRender render(&window, RenderHooks{{}, {}, &WriteScreenshotFile});
  ASSERT_GE(render.NGLMajor(), 2);
  for (const auto& para : {test::DualCamera(2), test::DualCamera(1000, 1.004f)}) {
    SCOPED_TRACE(testing::Message() << "lens model " << para.lLensModel);
    DualFisheyeGeometry geometry;
    ASSERT_EQ(geometry.Init(para, w), 0);
    std::vector<float> a(kDualTableFloats), b(kDualTableFloats);
    ASSERT_EQ(BuildDualFisheyeTables(para, w, h, a.data(), b.data()), 0);
    const Frame frame = ToBgra(scene::RenderDualFisheye(geometry, Scene()));

    render.BuildModels(kCameraDualFisheye, w, h, a.data(), b.data());
    render.SetMode(kModeSphere);
    ASSERT_EQ(render.InitShader(), 0);
    ASSERT_TRUE(render.UsesBlendingShader());
    render.SetVideoFrame(w, h);
    struct View {
      float yaw, pitch;
    };
    // Yaw 0 and 180 face the seam between the lenses, 90 and 270 a lens.
    for (const View v : {View{0, 0}, View{180, 30}, View{90, -20}, View{270, 50}}) {
      SCOPED_TRACE(testing::Message() << "yaw " << v.yaw << " pitch " << v.pitch);
      render.SetCamera(kModeSphere, v.yaw, v.pitch, 100);
      render.RequestScreenshot(Path("view.png"), true);
      render.RenderFrame(frame.bgra.data());
      const QImage image(QString::fromStdString(Path("view.png")));
      ASSERT_EQ(image.size(), QSize(300, 300));
      const Camera cam{v.yaw, v.pitch, 100, -1.3, 0, 0, 300, 300, 300};
      const SceneMatch all = MatchScene(image, cam, SphereHit(1.0), SphereDirection, 5);
      EXPECT_GT(all.compared, 1500);
      EXPECT_EQ(all.misses, 0);
      if (v.yaw == 0 || v.yaw == 180) {
        // In the blend band the picture mixes both lenses; a misregistered
        // lens would show there as a double image.
        const SceneMatch band = MatchScene(image, cam, SphereHit(1.0), SphereDirection, 5,
                                           [](const Vec3& p) { return std::abs(p[0]) < 0.055; });
        EXPECT_GT(band.compared, 40);
        EXPECT_EQ(band.misses, 0);
      }
    }
    render.ReleaseGL();
  }
}

TEST_F(SceneView, SingleFisheyeSceneInTheCapViews) {
  const int w = 960, h = 540;
  SingleFisheyeCameraPara para{};
  para.stPfCenter = {961.5f, 540.5f, 530.0f};
  const SingleFisheyeCircle circle = SingleFisheyeCircleFor(para, w, h);
  std::vector<float> table(kDualTableFloats);
  BuildSingleFisheyeTable(circle, w, h, table.data());
  const Frame frame = ToBgra(scene::RenderSingleFisheye(circle, w, h, Scene()));

  QWindow window;
  window.resize(320, 240);
  COpenglRender render(&window, RenderHooks{{}, {}, &WriteScreenshotFile});
  render.BuildModels(kCameraSingleFisheye, w, h, table.data(), nullptr);
  ASSERT_EQ(render.InitShader(), 0);
  render.SetVideoFrame(w, h);
  struct Case {
    int mode;
    float yaw, pitch, fov;
    Camera cam;
    SurfaceHit hit;
  };
  const Case cases[] = {
      {kModeHalfball, 20, 80, 100, {20, 80, 100, -1.3, 0, -40, 320, 320, 240}, CapHit(94)},
      {kModeIndome, 10, 40, 65, {10, 40, 65, -1.3, 0, -240, 320, 480, 240}, CapHit(94)},
      {kModeLayer, 0, 0, 85, {0, 180, 85, -1.0, 0, -40, 320, 320, 240}, LayerHit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    render.SetMode(c.mode);
    render.RenderFrame(frame.bgra.data());  // enters the mode
    render.SetCamera(c.mode, c.yaw, c.pitch, c.fov);
    render.RequestScreenshot(Path("cap.png"), true);
    render.RenderFrame(frame.bgra.data());
    const QImage image(QString::fromStdString(Path("cap.png")));
    const SceneMatch m = MatchScene(image, c.cam, c.hit, CapDirection, 5);
    EXPECT_GT(m.compared, 400);
    EXPECT_EQ(m.misses, 0);
  }
  render.ReleaseGL();
}

// kuvo-cli view on camera files written the way a camera writes them.
class CliView : public SceneView {
 protected:
  struct Run {
    int status;
    QString output;
  };
  Run Cli(const QStringList& args, bool withDisplay = true) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!withDisplay) {
      env.remove("DISPLAY");
      env.remove("WAYLAND_DISPLAY");
      env.remove("QT_QPA_PLATFORM");
    }
    p.setProcessEnvironment(env);
    p.start(KUVO_CLI_PATH, QStringList{"view"} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
  }

  std::string CameraPhoto(const char* name, const fixtures::RgbImage& picture,
                          const std::vector<fixtures::RecordItem>& items) {
    std::string error;
    const std::string path = Path(name);
    EXPECT_TRUE(fixtures::WriteCameraPhoto(path, picture, fixtures::StoredRecord(items), false, &error)) << error;
    return path;
  }
};

fixtures::Bytes DualLensBytes(const DoubleFisheyeCameraPara& para) {
  fixtures::Bytes b(kDoubleFisheyeParaSize);
  EncodeDoubleFisheyeCameraPara(para, b.data());
  return b;
}

TEST_F(CliView, DrawsTheRequestedViewOfADualFisheyePhotoAndVideo) {
  const int w = 1024, h = 512;
  const DoubleFisheyeCameraPara para = test::DualCamera(2);
  DualFisheyeGeometry geometry;
  ASSERT_EQ(geometry.Init(para, w), 0);
  const fixtures::RgbImage picture = scene::RenderDualFisheye(geometry, Scene());
  const std::vector<fixtures::RecordItem> items = {fixtures::CameraTypeItem(2),
                                                   fixtures::LensItem(DualLensBytes(para))};
  const std::string photo = CameraPhoto("dual.jpg", picture, items);
  const std::string out = Path("view.png");
  const Run run = Cli({QString::fromStdString(photo), "--mode", "sphere", "--yaw", "200", "--pitch", "-30",
                       "--fov", "110", "--size", "320x240", "-o", QString::fromStdString(out)});
  ASSERT_EQ(run.status, 0) << run.output.toStdString();
  const QImage image(QString::fromStdString(out));
  ASSERT_EQ(image.size(), QSize(320, 240));
  // The photo went through JPEG: a wider slack for its ringing at edges.
  const SceneMatch m = MatchScene(image, {200, -30, 110, -1.3, 0, -40, 320, 320, 240}, SphereHit(1.0),
                                  SphereDirection, 24);
  EXPECT_GT(m.compared, 1000);
  EXPECT_LE(m.misses, m.compared / 200);

  // The first frame of a video, default planet view, JPEG output.
  fixtures::ClipSettings clip;
  clip.width = w;
  clip.height = h;
  clip.frames = 2;
  clip.audio = false;
  std::string error;
  const std::string video = Path("dual.mp4");
  ASSERT_TRUE(fixtures::WriteCameraVideo(
      video, clip,
      [&](int, fixtures::RgbImage* f) { f->pixels = picture.pixels; }, fixtures::StoredRecord(items),
      fixtures::Place::kMoov, "udta", &error))
      << error;
  const std::string shot = Path("planet.jpg");
  const Run runVideo = Cli({QString::fromStdString(video), "--mode", "planet", "--size", "200x100", "-o",
                            QString::fromStdString(shot)});
  ASSERT_EQ(runVideo.status, 0) << runVideo.output.toStdString();
  const QImage planet(QString::fromStdString(shot), "JPG");
  ASSERT_EQ(planet.size(), QSize(200, 100));
  EXPECT_GT(MaxDifference(PixelAt(planet, 100, 50), {0, 0, 0}), 40);
  // A view is a flat picture: without a panorama marking, which would have
  // panorama viewers (and the player) wrap it round a sphere.
  ContainerPayload xmp;
  EXPECT_EQ(ReadJpegXmpSegment(shot.c_str(), &xmp), kContainerNotFound);
}

TEST_F(CliView, SingleFisheyePhotoInItsModes) {
  const int w = 960, h = 540;
  SingleFisheyeCameraPara para{};
  para.stPfCenter = {961.5f, 540.5f, 530.0f};
  fixtures::Bytes lens(kSingleFisheyeParaSize);
  EncodeSingleFisheyeCameraPara(para, lens.data());
  const fixtures::RgbImage picture =
      scene::RenderSingleFisheye(SingleFisheyeCircleFor(para, w, h), w, h, Scene());
  const std::string photo =
      CameraPhoto("single.jpg", picture, {fixtures::CameraTypeItem(1), fixtures::LensItem(lens)});
  const std::string out = Path("dome.png");
  const Run run = Cli({QString::fromStdString(photo), "--mode", "indome", "--yaw", "10", "--pitch", "40",
                       "--size", "320x240", "-o", QString::fromStdString(out)});
  ASSERT_EQ(run.status, 0) << run.output.toStdString();
  const QImage image(QString::fromStdString(out));
  // Default field of view of the in-dome view for this camera: 65.
  const SceneMatch m =
      MatchScene(image, {10, 40, 65, -1.3, 0, -240, 320, 480, 240}, CapHit(94), CapDirection, 24);
  EXPECT_GT(m.compared, 400);
  EXPECT_LE(m.misses, m.compared / 200);

  const Run wrongMode = Cli({QString::fromStdString(photo), "--mode", "sphere", "-o", QString::fromStdString(out)});
  EXPECT_EQ(wrongMode.status, 1);
  EXPECT_TRUE(wrongMode.output.contains("halfball, indome and layer")) << wrongMode.output.toStdString();
}

// A camera whose record needs no lens tables (type 512) is drawn as the
// player shows it, and a photo named ".jpeg" is a photo.
TEST_F(CliView, AcceptsWhatThePlayerAccepts) {
  const std::string photo =
      CameraPhoto("type512.jpeg", scene::MakeEquirectScene(512), {fixtures::CameraTypeItem(1000)});
  const std::string out = Path("type512_view.png");
  const Run run = Cli({QString::fromStdString(photo), "--mode", "sphere", "--size", "320x180", "-o",
                       QString::fromStdString(out)});
  EXPECT_EQ(run.status, 0) << run.output.toStdString();
  QImage image(QString::fromStdString(out));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(320, 180));
  const Run fisheyeMode = Cli({QString::fromStdString(photo), "--mode", "halfball", "-o", QString::fromStdString(out)});
  EXPECT_EQ(fisheyeMode.status, 1);
  EXPECT_TRUE(fisheyeMode.output.contains("sphere, tile and planet")) << fisheyeMode.output.toStdString();
}

// An existing picture is replaced only when asked, and whatever ends the
// run (a signal at any moment, a folder that refuses the file) leaves
// either the old file or a complete picture under the name, never a part.
TEST_F(CliView, TheOutputIsReplacedOnlyWholeAndOnlyWhenAsked) {
  const std::string photo =
      CameraPhoto("type512.jpg", scene::MakeEquirectScene(512), {fixtures::CameraTypeItem(1000)});
  const QString out = QString::fromStdString(Path("out.jpg"));
  {
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
  }
  const QStringList args = {QString::fromStdString(photo), "--mode", "sphere", "--size", "320x160", "-o", out};
  const Run refused = Cli(args);
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.output.contains("exists already (give --overwrite")) << refused.output.toStdString();
  const auto bytes = [&] {
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  EXPECT_EQ(bytes(), "keep me");

  // Signals while a large view is drawn and written: the old file or the
  // whole new one, nothing in between, and no temporary file once the next
  // run has swept the folder.
  const QStringList big = {QString::fromStdString(photo), "--mode", "sphere", "--size", "8192x8192",
                           "--overwrite", "-o", out};
  for (const auto& [sig, afterMs] : {std::pair{SIGINT, 300}, std::pair{SIGTERM, 800}, std::pair{SIGKILL, 1500},
                                     std::pair{SIGTERM, 2500}}) {
    QProcess p;
    p.start(KUVO_CLI_PATH, QStringList{"view"} + big);
    ASSERT_TRUE(p.waitForStarted());
    QThread::msleep(static_cast<unsigned long>(afterMs));
    ::kill(static_cast<pid_t>(p.processId()), sig);
    p.waitForFinished(60000);
    const QByteArray now = bytes();
    EXPECT_TRUE(now == "keep me" || (now.startsWith("\xFF\xD8") && now.endsWith("\xFF\xD9")))
        << "signal " << sig << " after " << afterMs << " ms: " << now.size() << " bytes";
  }
  const Run replaced = Cli(QStringList{QString::fromStdString(photo), "--mode", "sphere", "--size", "320x160",
                                       "--overwrite", "-o", out});
  EXPECT_EQ(replaced.status, 0) << replaced.output.toStdString();
  EXPECT_EQ(QImage(out).size(), QSize(320, 160));
  EXPECT_EQ(QDir(QString::fromStdString(Path(""))).entryList(QStringList{".out.jpg.kuvo-part-*"},
                                                             QDir::Hidden | QDir::Files),
            QStringList());
}

TEST_F(CliView, RefusesWhatItCannotShow) {
  const std::string plain = CameraPhoto("plain.jpg", scene::MakeEquirectScene(64), {});
  const Run refused = Cli({QString::fromStdString(plain), "--mode", "sphere", "-o", QString::fromStdString(Path("x.jpg"))});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.output.contains("neither a camera file")) << refused.output.toStdString();

  const Run noDisplay =
      Cli({QString::fromStdString(plain), "--mode", "sphere", "-o", QString::fromStdString(Path("x.jpg"))}, false);
  EXPECT_EQ(noDisplay.status, 1);
  EXPECT_TRUE(noDisplay.output.contains("no display")) << noDisplay.output.toStdString();

  EXPECT_EQ(Cli({"--mode", "sphere"}).status, 2);
  EXPECT_EQ(Cli({QString::fromStdString(plain), "--mode", "cube", "-o", "x.jpg"}).status, 2);
}

}  // namespace
}  // namespace kuvo
