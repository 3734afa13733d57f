/*
 * Implements the word walk: WalkArguments sorts each word into option or name, handles "--" and
 * the help words itself, and hands every other word to the command's reader as an Argument. That
 * Argument holds a pointer to the loop's own index, so Takes can consume the word after an option.
 */
#include "cli/argument_walk.h"

#include <cstdio>

namespace kuvo::cli {

Argument::Argument(const CommandText& text, int argc, char** argv, int* i, bool name)
    : m_text(text), m_argc(argc), m_argv(argv), m_i(i), m_name(name), m_word(argv[*i]) {}

bool Argument::Takes(const char* option, std::string* value) {
  if (!Is(option) || *m_i + 1 >= m_argc) return false;
  *value = m_argv[++*m_i];
  return true;
}

int Argument::Unknown() const {
  std::fprintf(stderr,
               "kuvo-cli %s: unknown option %s (a file name starting with '-' goes after '--')\n"
               "usage: kuvo-cli %s\n",
               m_text.name, m_word.c_str(), m_text.usage);
  return 2;
}

std::optional<int> WalkArguments(int argc, char** argv, const CommandText& text,
                                 const std::function<std::optional<int>(Argument&)>& read) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A lone "-" has size 1 and is passed on as a name.
    const bool option = !optionsEnded && a.size() > 1 && a[0] == '-';
    if (option && a == "--") {
      optionsEnded = true;
      continue;
    }
    if (option && (a == "--help" || a == "-h")) {
      std::printf("usage: kuvo-cli %s\n\n%s", text.usage, text.help);
      return 0;
    }
    Argument argument(text, argc, argv, &i, !option);
    if (const std::optional<int> status = read(argument)) return status;
  }
  return std::nullopt;
}

}  // namespace kuvo::cli
