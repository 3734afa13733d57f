/*
 * Tests of the output helpers. SafeOutput writes into a hidden part file in the target's folder,
 * and only Commit puts it under the final name. Open refuses inputs and folders, and refuses
 * existing files when asked. Leftovers of dead processes are swept at the next Open, and after
 * InstallOutputCleanupOnSignals a signalled process leaves no part file. OutputNameClaim reserves
 * a name with a placeholder and a marker, and removes only its own unchanged placeholder. Each
 * fixture test works in a fresh mkdtemp folder, so Names shows exactly what it left behind.
 */
#include "platform/safe_output.h"

#include "platform/output_claim.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/small_tmpfs.h"

namespace fs = std::filesystem;
using kuvo::OutputOptions;
using kuvo::OutputStatus;
using kuvo::SafeOutput;

namespace {

class SafeOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable string.
    std::string pattern = (fs::temp_directory_path() / "kuvo-out-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }
  // Writes the text as it is, replacing any existing file.
  static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Everything in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path m_dir;
};

TEST_F(SafeOutputTest, NothingUnderTheFinalNameUntilCommit) {
  const std::string target = PathOf("out.jpg");
  SafeOutput out;
  ASSERT_EQ(out.Open(target), OutputStatus::kOk);
  ASSERT_TRUE(out.WriteAll("abc", 3));
  EXPECT_FALSE(fs::exists(target));
  // The part file is the only entry, and its name is the kind the leftover sweep recognises.
  ASSERT_EQ(Names().size(), 1u);
  EXPECT_TRUE(kuvo::IsOutputLeftoverName(Names()[0])) << Names()[0];
  EXPECT_EQ(fs::path(out.temporaryPath()).parent_path(), m_dir);

  ASSERT_EQ(out.Commit(), OutputStatus::kOk);
  EXPECT_EQ(Get(target), "abc");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.jpg"});
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // umask can only be read by setting it, so it is set to 0 and then put back. With a umask of
  // 022, the committed file must be 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST_F(SafeOutputTest, AnAbandonedOutputLeavesTheOldFileAsItWas) {
  const std::string target = PathOf("settings.ini");
  Put(target, "old");
  chmod(target.c_str(), 0640);
  {
    SafeOutput out;
    ASSERT_EQ(out.Open(target), OutputStatus::kOk);
    FILE* stream = out.Stream();
    ASSERT_NE(stream, nullptr);
    std::fputs("half of the new", stream);
  }
  // The output went out of scope without Commit: the old content stays and the part file is gone.
  EXPECT_EQ(Get(target), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"settings.ini"});

  // Replaced for real, it keeps its permissions.
  ASSERT_EQ(kuvo::WriteFileSafely(target, "new", 3), OutputStatus::kOk);
  EXPECT_EQ(Get(target), "new");
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // Replacing keeps the old file's 0640 rather than the umask-derived mode seen in the first case.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(SafeOutputTest, AnInputIsNeverTheOutputByAnyPath) {
  const std::string input = PathOf("in.mp4");
  Put(input, "camera file");
  fs::create_directory(m_dir / "sub");
  fs::create_symlink(input, m_dir / "link.mp4");
  fs::create_hard_link(input, m_dir / "hard.mp4");
  const fs::path old = fs::current_path();
  // From sub, the relative ../in.mp4 names the input.
  fs::current_path(m_dir / "sub");
  struct Case {
    const char* what;
    std::string output;
  } cases[] = {
      {"same path", input},
      {"relative with ..", "../in.mp4"},
      {"symbolic link", PathOf("link.mp4")},
      {"hard link", PathOf("hard.mp4")},
  };
  for (const Case& c : cases) {
    OutputOptions options;
    options.inputs = {input};
    SafeOutput out;
    // Every form is caught at Open, before anything is written.
    EXPECT_EQ(out.Open(c.output, options), OutputStatus::kSameAsInput) << c.what;
    EXPECT_NE(out.Describe(OutputStatus::kSameAsInput).find("input"), std::string::npos);
    EXPECT_TRUE(kuvo::IsSameFile(c.output, input)) << c.what;
  }
  fs::current_path(old);
  EXPECT_EQ(Get(input), "camera file");
  // The input and its links are untouched, and no part file was made.
  EXPECT_EQ(Names(), (std::vector<std::string>{"hard.mp4", "in.mp4", "link.mp4", "sub"}));
}

TEST_F(SafeOutputTest, RefusingAnExistingOutputHoldsUpToTheRename) {
  const std::string target = PathOf("pano.jpg");
  OutputOptions keep;
  // With replaceExisting false, an existing target is refused.
  keep.replaceExisting = false;

  Put(target, "mine");
  SafeOutput refused;
  EXPECT_EQ(refused.Open(target, keep), OutputStatus::kExists);
  EXPECT_EQ(Get(target), "mine");

  // Appearing while the output is written: still not replaced.
  fs::remove(target);
  SafeOutput racing;
  ASSERT_EQ(racing.Open(target, keep), OutputStatus::kOk);
  ASSERT_TRUE(racing.WriteAll("stitched", 8));
  Put(target, "someone else's");
  // A file that appeared after Open still wins at Commit, and the part file is removed.
  EXPECT_EQ(racing.Commit(), OutputStatus::kExists);
  EXPECT_EQ(Get(target), "someone else's");
  EXPECT_EQ(Names(), std::vector<std::string>{"pano.jpg"});
}

TEST_F(SafeOutputTest, FoldersAndMissingFoldersAreNamedInTheMessage) {
  fs::create_directory(m_dir / "folder");
  SafeOutput out;
  EXPECT_EQ(out.Open(PathOf("folder")), OutputStatus::kNotAFile);
  EXPECT_NE(out.Describe(OutputStatus::kNotAFile).find("is a folder"), std::string::npos);
  // A trailing slash names the folder too.
  EXPECT_EQ(out.Open(PathOf("folder/")), OutputStatus::kNotAFile);
  // A missing parent gives kCannotCreate, and Describe names the missing folder along with the
  // system's error text.
  EXPECT_EQ(out.Open(PathOf("missing/out.jpg")), OutputStatus::kCannotCreate);
  const std::string message = out.Describe(OutputStatus::kCannotCreate);
  EXPECT_NE(message.find(PathOf("missing")), std::string::npos) << message;
  EXPECT_NE(message.find("No such file"), std::string::npos) << message;
}

TEST_F(SafeOutputTest, LeftoversOfDeadRunsGoOthersStay) {
  // The child exits at once and is reaped, so its pid names a process that is gone.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);  // its pid now names no process
  const std::string dead = ".out.mp4.kuvo-part-" + std::to_string(child) + "-Ab12Cd";
  // The parent of this process is alive, so its part file stays.
  const std::string alive = ".out.mp4.kuvo-part-" + std::to_string(getppid()) + "-Ab12Cd";
  const std::string similar = "out.kuvo-part-" + std::to_string(child) + "-Ab12Cd";  // not hidden: the user's
  for (const std::string& name : {dead, alive, similar}) Put(PathOf(name), "x");
  // A directory with a leftover's name is not removed either.
  fs::create_directory(m_dir / (".dir.kuvo-part-" + std::to_string(child) + "-Ab12Cd"));

  SafeOutput out;
  // Opening any output in the folder runs the sweep.
  ASSERT_EQ(out.Open(PathOf("next.mp4")), OutputStatus::kOk);
  EXPECT_FALSE(fs::exists(PathOf(dead)));
  EXPECT_TRUE(fs::exists(PathOf(alive)));
  EXPECT_TRUE(fs::exists(PathOf(similar)));
  EXPECT_TRUE(fs::exists(m_dir / (".dir.kuvo-part-" + std::to_string(child) + "-Ab12Cd")));

  struct Name {
    const char* name;
    bool leftover;
  } names[] = {
      {".a.jpg.kuvo-part-123-abcDEF", true}, {".é.kuvo-part-1-000000", true}, {"a.jpg.kuvo-part-123-abcdef", false},
      {".a.jpg.kuvo-part--abcdef", false},   {".a.kuvo-part-12-abc", false}, {".a.kuvo-part-12-abcde!", false},
      {".kuvo-part-12-abcdef", false},
  };
  // The cases show the rule: a leading dot, a nonempty name before .kuvo-part-, a nonempty number,
  // and six letters or digits at the end. Non-ASCII names count.
  for (const Name& n : names) EXPECT_EQ(kuvo::IsOutputLeftoverName(n.name), n.leftover) << n.name;
}

// A child writes half an output and is hit by a signal; it must end by that
// signal with nothing left behind, and an old file under the name intact.
TEST_F(SafeOutputTest, SignalsLeaveNothingBehind) {
  // Each signal in turn gets a fresh child and a freshly written old file.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    const std::string target = PathOf("out.jpg");
    Put(target, "old");
    const pid_t child = fork();
    if (child == 0) {
      kuvo::InstallOutputCleanupOnSignals();
      SafeOutput out;
      // Exit code 3 marks a setup failure, which the WIFSIGNALED check then reports.
      if (out.Open(target) != OutputStatus::kOk || !out.WriteAll("partial", 7)) _exit(3);
      raise(sig);
      _exit(4);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The cleanup must not swallow the signal: the child has to die by it, not exit.
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.jpg"}) << "signal " << sig;
    EXPECT_EQ(Get(target), "old");
  }
}

// A claimed name is taken for everyone else at once; giving it up removes
// only the empty placeholder, never a finished output or a stranger's file.
TEST_F(SafeOutputTest, AClaimHoldsTheNameAndReleasesOnlyItsPlaceholder) {
  const std::string target = PathOf("A_kuvo_0.mp4");
  {
    kuvo::OutputNameClaim first, second;
    ASSERT_TRUE(first.Claim(target));
    EXPECT_FALSE(second.Claim(target));
    // The second claim fails with EEXIST.
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(Names().size(), 2u);  // the placeholder and its marker
    first.Release();
    // Release takes both the placeholder and its marker away.
    EXPECT_TRUE(Names().empty());
    // The name is free again for the second claim, which its destructor releases at the end of the
    // block.
    EXPECT_TRUE(second.Claim(target));
  }
  EXPECT_TRUE(Names().empty()) << "released when it goes";

  struct Case {
    const char* what;
    bool replace;      // a finished output renamed over the placeholder
    bool writeInto;    // something wrote into the placeholder itself
  } cases[] = {{"finished output", true, false}, {"written in place", false, true}};
  for (const Case& c : cases) {
    kuvo::OutputNameClaim claim;
    ASSERT_TRUE(claim.Claim(target));
    if (c.replace) {
      SafeOutput out;
      ASSERT_EQ(out.Open(target), OutputStatus::kOk);
      ASSERT_TRUE(out.WriteAll("done", 4));
      ASSERT_EQ(out.Commit(), OutputStatus::kOk);
    }
    if (c.writeInto) Put(target, "done");
    // In both cases Release leaves the file with its content and removes only the marker.
    claim.Release();
    EXPECT_EQ(Get(target), "done") << c.what;
    EXPECT_EQ(Names(), std::vector<std::string>{"A_kuvo_0.mp4"}) << c.what;
    fs::remove(target);
  }
}

// A claim of a process that is gone is swept with the other leftovers; a
// signal releases it at once.
TEST_F(SafeOutputTest, ClaimsOfKilledOrSignalledRunsDoNotStay) {
  const std::string target = PathOf("P_kuvo_0.jpg");
  const std::string kept = PathOf("P_kuvo_1.jpg");
  for (int sig : {SIGKILL, SIGTERM, SIGINT}) {
    const pid_t child = fork();
    if (child == 0) {
      kuvo::InstallOutputCleanupOnSignals();
      kuvo::OutputNameClaim claim, other;
      if (!claim.Claim(target) || !other.Claim(kept)) _exit(3);
      Put(kept, "finished");  // no longer the placeholder: not the sweep's
      raise(sig);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << " status " << status;
    // SIGKILL cannot be caught, so both placeholders and both markers stay until
    // RemoveOutputLeftovers sweeps them for the dead process.
    if (sig == SIGKILL) {
      EXPECT_EQ(Names().size(), 4u);
      // The sweep reports 2 and leaves the finished file of the second claim.
      EXPECT_EQ(kuvo::RemoveOutputLeftovers(m_dir.string()), 2);
    }
    // Caught signals release the claim before the process ends. In every case only the finished
    // file remains.
    EXPECT_EQ(Names(), std::vector<std::string>{"P_kuvo_1.jpg"}) << "signal " << sig;
    EXPECT_EQ(Get(kept), "finished");
    fs::remove(kept);
  }
}

TEST(SafeOutputFullDisk, AFullDiskKeepsTheOldFileAndLeavesNoPart) {
  // The mounted tmpfs must hold the 16 KiB old file but not the 100 KiB new one. Mounting needs
  // root, so otherwise the case is skipped.
  kuvo::testing::SmallTmpfs disk(64);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string target = disk.path() + "/photo.jpg";
  const std::string old(16 * 1024, 'o');
  ASSERT_EQ(kuvo::WriteFileSafely(target, old.data(), old.size()), OutputStatus::kOk);

  const std::string big(100 * 1024, 'n');
  SafeOutput out;
  ASSERT_EQ(out.Open(target), OutputStatus::kOk);
  FILE* stream = out.Stream();
  ASSERT_NE(stream, nullptr);
  std::fwrite(big.data(), 1, big.size(), stream);  // buffered: the error may only show at the flush
  // Commit meets the error when it flushes, and reports kWriteFailed with the system's no-space
  // text.
  const OutputStatus status = out.Commit();
  EXPECT_EQ(status, OutputStatus::kWriteFailed);
  EXPECT_NE(out.Describe(status).find("No space left"), std::string::npos) << out.Describe(status);

  std::ifstream in(target, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The old file is intact, and it is the single entry left on the disk.
  EXPECT_EQ(kept, old);
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(disk.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

}  // namespace
