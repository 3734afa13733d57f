// The view words of the window commands: what each takes, and the refusal a
// user reads for a value it cannot use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/view_options.h"

namespace kuvo::cli {
namespace {

// The outcome of one ReadViewOption call as the tests check it; options starts as ViewOptions{0,
// 0}, and after only --yaw is read the test expects pitch and fov still to be zero.
struct Read {
  ViewOptionRead answer = ViewOptionRead::kNotViewOption;
  int next = 0;  // the index ReadViewOption leaves
  ViewOptions options{0, 0};
  std::string why;
};

// Takes words by value so that each data() is a writable buffer that lives through the call, then
// reads from index 0; next records where ReadViewOption left the index, e.g. 1 (the value's index)
// for {"--mode", "layer"} and 0 for a word it does not take.
Read ReadFirst(std::vector<std::string> words, int maxSide) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  Read r;
  int i = 0;
  r.answer = ReadViewOption(static_cast<int>(argv.size()), argv.data(), &i, maxSide, &r.options, &r.why);
  r.next = i;
  return r;
}

// Each option consumes its value word, and --size accepts sides at both limits: 4096 equal to
// maxSide and 16, the lower bound named in the refusal text.
TEST(ViewOptions, TakesEachWordWithItsValue) {
  Read r = ReadFirst({"--mode", "layer"}, 8192);
  EXPECT_EQ(r.answer, ViewOptionRead::kTaken);
  EXPECT_EQ(r.next, 1);
  EXPECT_EQ(r.options.mode, 5);
  r = ReadFirst({"--yaw", "-37.5"}, 8192);
  EXPECT_EQ(r.answer, ViewOptionRead::kTaken);
  EXPECT_EQ(r.options.yaw, -37.5f);
  EXPECT_FALSE(r.options.pitch || r.options.fov);
  r = ReadFirst({"--size", "4096x16"}, 4096);
  EXPECT_EQ(r.answer, ViewOptionRead::kTaken);
  EXPECT_EQ(r.options.width, 4096);
  EXPECT_EQ(r.options.height, 16);
}

// A foreign word, an option missing its value, an option not at index 0, and a longer word
// beginning with an option's name (--modes) all come back as kNotViewOption with the index left at
// 0, for the command to handle.
TEST(ViewOptions, LeavesOtherWordsAndAValuelessOptionToTheCommand) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"-o", "x.jpg"}, {"--yaw"}, {"--size"}, {"in.jpg", "--mode"}, {"--modes", "x"}}) {
    const Read r = ReadFirst(words, 8192);
    EXPECT_EQ(r.answer, ViewOptionRead::kNotViewOption) << words[0];
    EXPECT_EQ(r.next, 0) << words[0];
  }
}

TEST(ViewOptions, RefusesValuesNoViewHas) {
  struct Case {
    std::vector<std::string> words;
    int maxSide;
    const char* why;
  };
  // The size refusal quotes maxSide, so one bad size reads "16 to 8192" or "16 to 4096"; an empty
  // or NaN value is refused like a word.
  const Case cases[] = {
      {{"--mode", "cube"}, 8192, "unknown mode"},
      {{"--mode", "Sphere"}, 8192, "unknown mode"},
      {{"--yaw", "ten"}, 8192, "--yaw needs a number of degrees"},
      {{"--pitch", "12deg"}, 8192, "--pitch needs a number of degrees"},
      {{"--fov", ""}, 8192, "--fov needs a number of degrees"},
      {{"--fov", "nan"}, 8192, "--fov needs a number of degrees"},
      // Finite as a double, infinite as the float the camera keeps.
      {{"--yaw", "1e39"}, 4096, "--yaw needs a number of degrees"},
      {{"--size", "15x100"}, 8192, "--size needs WxH, each from 16 to 8192"},
      {{"--size", "4097x100"}, 4096, "--size needs WxH, each from 16 to 4096"},
      {{"--size", "100x100px"}, 8192, "--size needs WxH, each from 16 to 8192"},
      {{"--size", "100"}, 8192, "--size needs WxH, each from 16 to 8192"},
  };
  // Every case has exactly two words, so words[1] is always there for the failure message.
  for (const Case& c : cases) {
    const Read r = ReadFirst(c.words, c.maxSide);
    EXPECT_EQ(r.answer, ViewOptionRead::kRefused) << c.words[0] << " " << c.words[1];
    EXPECT_EQ(r.why, c.why) << c.words[0] << " " << c.words[1];
  }
}

}  // namespace
}  // namespace kuvo::cli
