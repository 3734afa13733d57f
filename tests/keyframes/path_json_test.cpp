/*
 * Checks that a ViewPath written by WriteViewPath reads back with the same mode and keys. Also
 * checks that ReadViewPath refuses malformed text with an error that starts with the field, and
 * the key index, at fault.
 */
#include "keyframes/path_json.h"

#include <gtest/gtest.h>

namespace kuvo::keyframes {
namespace {

TEST(PathJsonTest, WrittenPathReadsBackEqual) {
  // Keys are time, yaw, pitch, fov and an optional arrival. The first key leaves arrival out, so
  // its default, smooth, must survive the round trip.
  ViewPath path{PathMode::kPlanet, {{0, -170.5, -90, 100}, {2.25, 45, 30, 160, Arrival::kLinear}}};
  ViewPath back;
  std::string error;
  ASSERT_TRUE(ReadViewPath(WriteViewPath(path), &back, &error)) << error;
  EXPECT_EQ(back.mode, PathMode::kPlanet);
  ASSERT_EQ(back.keys.size(), 2u);
  // Exact equality: the written text must keep every bit of each double.
  EXPECT_EQ(back.keys[0].yaw, -170.5);
  EXPECT_EQ(back.keys[1].time, 2.25);
  EXPECT_EQ(back.keys[1].arrival, Arrival::kLinear);
  EXPECT_EQ(back.keys[0].arrival, Arrival::kSmooth);
}

TEST(PathJsonTest, BadFilesAreRefusedNamingFieldAndKey) {
  // A key that is valid in tile mode, so each case below fails only on the part it changes.
  const std::string good = R"({"time": 1, "yaw": 0, "pitch": 0, "fov": 90})";
  // Wraps the given keys in a document whose head defaults to version 1 in tile mode.
  auto doc = [](const std::string& keys, const std::string& head = R"("version": 1, "mode": "tile")") {
    return "{" + head + R"(, "keys": [)" + keys + "]}";
  };
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"{\"version\": 1, ", "not JSON: parse error at line 1, column 16"},
      {"[1, 2]", "not a keyframe path: the file is not a JSON object"},
      {doc(good, R"("mode": "tile")"), "version: missing"},
      {doc(good, R"("version": 2, "mode": "tile")"), "version: unknown version 2 (this program reads version 1)"},
      {doc(good, R"("version": "1", "mode": "tile")"), "version: unknown version \"1\""},
      {doc(good, R"("version": 1, "mode": "sphere")"), "mode: \"sphere\" is neither \"tile\" nor \"planet\""},
      {R"({"version": 1, "mode": "tile"})", "keys: missing"},
      {doc(""), "keys: no key"},
      {doc(good + R"(, {"time": 2, "pitch": 0, "fov": 90})"), "keys[1].yaw: missing"},
      {doc(good + R"(, {"time": 2, "yaw": "east", "pitch": 0, "fov": 90})"), "keys[1].yaw: not a number"},
      {doc(R"({"time": 1, "yaw": 1e999, "pitch": 0, "fov": 90})"), "keys[0].yaw: not a finite number"},
      {doc(R"({"time": 1, "yaw": 0, "pitch": 90.5, "fov": 90})"), "keys[0].pitch: 90.5 is outside -90..90"},
      {doc(R"({"time": 1, "yaw": 0, "pitch": 0, "fov": 120})"), "keys[0].fov: 120 is outside 30..90 of the tile mode"},
      {doc(R"({"time": 1, "yaw": 0, "pitch": 0, "fov": 90})", R"("version": 1, "mode": "planet")"),
       "keys[0].fov: 90 is outside 100..160 of the planet mode"},
      {doc(R"({"time": -1, "yaw": 0, "pitch": 0, "fov": 90})"), "keys[0].time: -1 is before the start"},
      {doc(good + "," + good), "keys[1].time: 1 is the time of keys[0] too"},
      {doc(good + R"(, {"time": 0.5, "yaw": 0, "pitch": 0, "fov": 90})"),
       "keys[1].time: 0.5 comes before keys[0] at 1; times must increase"},
      {doc(R"({"time": 1, "yaw": 0, "pitch": 0, "fov": 90, "arrival": "fast"})"),
       "keys[0].arrival: neither \"smooth\" nor \"linear\""},
      {doc("3"), "keys[0]: not an object"},
  };
  for (const auto& c : cases) {
    ViewPath path;
    std::string error;
    EXPECT_FALSE(ReadViewPath(c.text, &path, &error)) << c.text;
    // rfind at position 0 tests that the error starts with the expected text, so the reader may
    // append further detail.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error << "\nfor: " << c.text;
    // A refused file leaves no partial keys, even when keys[0] was valid and only a later key
    // failed.
    EXPECT_TRUE(path.keys.empty());
  }
}

}  // namespace
}  // namespace kuvo::keyframes
