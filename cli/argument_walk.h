#pragma once
// How the file commands walk their words: a word starting with '-' (other
// than "-" alone) is an option until "--", after which every word is a file
// name, so a file called "-x" can still be named. --help and -h print the
// command's usage and help. Each command then reads only its own options.
#include <functional>
#include <optional>
#include <string>

namespace kuvo::cli {

struct CommandText {
  const char* name;  // as the command is called: "merge"
  const char* usage;
  const char* help;
};

// One word as the walk hands it to a command.
class Argument {
 public:
  Argument(const CommandText& text, int argc, char** argv, int* i, bool name);

  bool IsName() const { return m_name; }
  const std::string& Word() const { return m_word; }
  // This is OPTION, which takes no value.
  bool Is(const char* option) const { return !m_name && m_word == option; }
  // This is OPTION and a word follows: that word is its value, and the walk
  // goes on after it. A value-taking option at the very end is not taken, so
  // the command refuses it as unknown.
  bool Takes(const char* option, std::string* value);
  // Refuses an option the command does not have, with its usage; returns
  // the exit status for bad arguments.
  int Unknown() const;

 private:
  const CommandText& m_text;
  int m_argc;
  char** m_argv;
  int* m_i;
  bool m_name;
  std::string m_word;
};

// Hands every word except "--", --help and -h to `read`, which answers
// std::nullopt to go on or the exit status the command ends with. Returns
// that status, 0 once the help is printed, or std::nullopt when every word
// has been read.
std::optional<int> WalkArguments(int argc, char** argv, const CommandText& text,
                                 const std::function<std::optional<int>(Argument&)>& read);

}  // namespace kuvo::cli
