/*
 * Runs the program named by KUVO_CLI for command-line tests. RunCli passes extra arguments and
 * environment, collects stdout and stderr through one pipe, and reports exit status or signal; as
 * root it can first drop to user and group 65534 through setpriv. StartCli spawns the same program
 * without waiting and returns its pid. The other helpers list a folder, spot leftover output
 * files, read and write whole files, and make a /tmp scratch folder removed with its contents on
 * destruction.
 */
#include "tests/cli/cli_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/safe_output.h"

extern char** environ;

namespace kuvo::clitest {

namespace {

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

std::vector<std::string> Command(const std::vector<std::string>& args, bool asUser) {
  std::vector<std::string> argv;
  // This prefix is used only when asked and the process runs as root, since changing user ids
  // needs root.
  if (asUser) argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  argv.push_back(KUVO_CLI);
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const std::vector<std::string>& env, bool asUser,
           const std::string& cwd) {
  std::vector<std::string> argv = Command(args, asUser && geteuid() == 0);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.push_back(*e);
  // Extra entries are appended after the inherited ones.
  environment.insert(environment.end(), env.begin(), env.end());
  int pipeFds[2];
  CliRun run;
  // O_CLOEXEC keeps both pipe ends out of the child except as the duplicated stdout and stderr.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> a = Pointers(argv), e = Pointers(environment);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data());
  posix_spawn_file_actions_destroy(&actions);
  // The write end must be closed here, or read would never reach end of file while this process
  // holds it.
  close(pipeFds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  if (spawned != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

int StartCli(const std::vector<std::string>& args) {
  std::vector<std::string> argv = Command(args, false);
  std::vector<char*> a = Pointers(argv);
  pid_t pid = 0;
  if (posix_spawn(&pid, a[0], nullptr, nullptr, a.data(), environ) != 0) return -1;
  return pid;
}

std::set<std::string> Everything(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
  }
  return names;
}

bool HasTemporaryFile(const std::string& folder) {
  for (const std::string& name : Everything(folder)) {
    if (IsOutputLeftoverName(name)) return true;
  }
  return false;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

Scratch::Scratch() {
  char pattern[] = "/tmp/kuvo-cli-XXXXXX";
  if (mkdtemp(pattern)) dir = pattern;
  // 0755 lets other users read and enter the folder, such as the id RunCli may drop to.
  chmod(dir.c_str(), 0755);
}

Scratch::~Scratch() {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace kuvo::clitest
