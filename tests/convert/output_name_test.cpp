#include "export/output_name.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using kuvo::exporter::BuildOutputName;
using kuvo::exporter::OutputKind;

namespace {
struct TempFolder {
  std::string path;
  TempFolder() {
    char name[] = "/tmp/kuvo-names-XXXXXX";
    path = mkdtemp(name);
    path += "/";
  }
  ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
  void Touch(const std::string& name) const { std::fclose(std::fopen((path + name).c_str(), "w")); }
};
}  // namespace

TEST(OutputName, FirstFreeNumberInTheFolder) {
  TempFolder dir;
  EXPECT_EQ(BuildOutputName(dir.path, "/videos/A.MP4", OutputKind::kVideo), dir.path + "A_kuvo_0.mp4");
  dir.Touch("A_kuvo_0.mp4");
  EXPECT_EQ(BuildOutputName(dir.path, "/videos/A.MP4", OutputKind::kVideo), dir.path + "A_kuvo_1.mp4");
  dir.Touch("A_kuvo_1.mp4");
  EXPECT_EQ(BuildOutputName(dir.path, "A.mov", OutputKind::kVideo), dir.path + "A_kuvo_2.mp4");
  EXPECT_EQ(BuildOutputName(dir.path, "P.JPG", OutputKind::kPhoto), dir.path + "P_kuvo_0.jpg");
  // A folder written without its separator still gets the file inside it.
  EXPECT_EQ(BuildOutputName(dir.path.substr(0, dir.path.size() - 1), "B.mp4", OutputKind::kVideo),
            dir.path + "B_kuvo_0.mp4");
}

// Only the extension is replaced: text that repeats it elsewhere in the name
// stays, and a name without an extension still gets a number.
TEST(OutputName, OnlyTheExtensionChanges) {
  TempFolder dir;
  EXPECT_EQ(BuildOutputName(dir.path, "video.v", OutputKind::kVideo), dir.path + "video_kuvo_0.mp4");
  EXPECT_EQ(BuildOutputName(dir.path, "mp4 trip.mp4", OutputKind::kVideo), dir.path + "mp4 trip_kuvo_0.mp4");
  EXPECT_EQ(BuildOutputName(dir.path, "clip", OutputKind::kVideo), dir.path + "clip_kuvo_0.mp4");
  EXPECT_EQ(BuildOutputName(dir.path, "", OutputKind::kVideo), "");
}
