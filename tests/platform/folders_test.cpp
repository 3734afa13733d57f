/*
 * Tests of the folder helpers. Every returned folder ends in a slash. The temporary, config, cache
 * and data folders are created private, and come back empty when a symbolic link sits in their
 * place. The temporary folder also comes back empty when the folder is open to all. Environment
 * variables are pointed at scratch folders under the system temp folder.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

TEST(Folders, ExecutableFolderHoldsThisTest) {
  const std::string dir = kuvo::ExecutableFolder();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  // platform_tests is the name this test program is found under in that folder.
  EXPECT_TRUE(fs::exists(dir + "platform_tests"));
}

TEST(Folders, TempFolderIsPrivateAndRefusesAPlantedLink) {
  // The pid keeps concurrent runs apart.
  const fs::path base = fs::temp_directory_path() / ("kuvo-folders-" + std::to_string(getpid()));
  fs::create_directories(base);
  unsetenv("XDG_RUNTIME_DIR");
  // TMPDIR is the only source left. The later steps plant their link or folder at
  // TMPDIR/kuvo-<euid>, where UserTempFolder is expected to look.
  setenv("TMPDIR", base.c_str(), 1);

  const std::string dir = kuvo::UserTempFolder();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(kuvo::IsPrivateDirectory(dir));
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  // Only the owner may read, write or enter it.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Someone else's link in place of the folder must not be used.
  fs::remove_all(dir);
  fs::create_directory(base / "elsewhere");
  fs::create_directory_symlink(base / "elsewhere", base / ("kuvo-" + std::to_string(geteuid())));
  EXPECT_EQ(kuvo::UserTempFolder(), "");

  // A folder that others may write into is not private either.
  fs::remove(base / ("kuvo-" + std::to_string(geteuid())));
  fs::create_directory(base / ("kuvo-" + std::to_string(geteuid())));
  // chmod sets 0777 exactly, which creating the folder under a umask would not.
  chmod((base / ("kuvo-" + std::to_string(geteuid()))).c_str(), 0777);
  EXPECT_EQ(kuvo::UserTempFolder(), "");

  unsetenv("TMPDIR");
  fs::remove_all(base);
}

TEST(Folders, HomeEndsWithSeparator) {
  // A HOME without a trailing slash gets one.
  setenv("HOME", "/home/ann", 1);
  EXPECT_EQ(kuvo::HomeFolder(), "/home/ann/");
}

TEST(Folders, ConfigAndCacheFoldersArePrivateAndRefuseLinks) {
  const fs::path base = fs::temp_directory_path() / ("kuvo-xdg-" + std::to_string(getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "config");
  // HOME is set back at the end, since the fallback step changes it.
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  struct Case {
    const char* variable;
    std::string (*folder)();
  };
  for (const Case& c : {Case{"XDG_CONFIG_HOME", kuvo::UserConfigFolder}, Case{"XDG_CACHE_HOME", kuvo::UserCacheFolder},
                        Case{"XDG_DATA_HOME", kuvo::UserDataFolder}}) {
    SCOPED_TRACE(c.variable);
    fs::remove_all(base / "config");
    fs::create_directories(base / "config");
    setenv(c.variable, (base / "config").c_str(), 1);
    const std::string dir = c.folder();
    // The program's folder is kuvo-player under the variable's value, with a trailing slash.
    EXPECT_EQ(dir, (base / "config" / "kuvo-player").string() + "/");
    EXPECT_TRUE(kuvo::IsPrivateDirectory(dir));

    // A link planted in place of the program's folder is never used.
    fs::remove_all(base / "config" / "kuvo-player");
    fs::create_directory(base / "elsewhere");
    fs::create_directory_symlink(base / "elsewhere", base / "config" / "kuvo-player");
    EXPECT_EQ(c.folder(), "");
    fs::remove_all(base / "elsewhere");

    // A relative value is ignored: the folder under $HOME is used.
    setenv(c.variable, "relative/dir", 1);
    fs::create_directories(base / "home");
    setenv("HOME", (base / "home").c_str(), 1);
    const std::string fallback = c.folder();
    // rfind at position 0 is a prefix test: the fallback must start with the new HOME followed by
    // "/.".
    EXPECT_EQ(fallback.rfind((base / "home").string() + "/.", 0), 0u) << fallback;
    unsetenv(c.variable);
  }
  setenv("HOME", saved_home.c_str(), 1);
  fs::remove_all(base);
}
