/*
 * Reads a merge list file into memory and turns it, line by line, into file paths. ReadToken
 * splits a line into words with quote and backslash handling; ParseConcatList checks each line's
 * first word, accepts the header, comments and file lines, and stops at the first line it does not
 * accept, with an error naming that line's number. Relative paths are joined to the list's folder.
 */
#include "convert/concat_list.h"

#include <cstdio>
#include <sstream>

namespace kuvo::convert {

namespace {

// Newline is absent because std::getline already removed it; the carriage return covers lines
// ending in CRLF.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One token: quoted parts are literal, a backslash outside quotes takes the
// next character literally, whitespace outside quotes ends the token.
bool ReadToken(const std::string& line, size_t* pos, std::string* token) {
  token->clear();
  size_t i = *pos;
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i >= line.size()) return false;
  // Quoting may cover only part of a token: 'my file'.mp4 reads as my file.mp4.
  while (i < line.size() && !IsSpace(line[i])) {
    const char c = line[i++];
    if (c == '\'') {
      const size_t close = line.find('\'', i);
      // An unclosed quote, like a trailing backslash below, makes the token unreadable, which
      // callers treat like a missing word.
      if (close == std::string::npos) return false;
      token->append(line, i, close - i);
      i = close + 1;
    } else if (c == '\\') {
      if (i >= line.size()) return false;
      token->push_back(line[i++]);
    } else {
      token->push_back(c);
    }
  }
  *pos = i;
  return true;
}

}  // namespace

bool ParseConcatList(const std::string& text, const std::string& listFolder, std::vector<std::string>* files,
                     std::string* error) {
  files->clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "list line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    size_t pos = 0;
    std::string directive;
    if (!ReadToken(line, &pos, &directive)) continue;  // blank
    // A first word starting with '#' is a comment even with no space after it; a '#' later in a
    // line is not.
    if (directive[0] == '#') continue;
    if (directive == "ffconcat") {
      std::string word, version;
      if (!ReadToken(line, &pos, &word) || word != "version" || !ReadToken(line, &pos, &version) ||
          version != "1.0") {
        return fail("unsupported header");
      }
      continue;
    }
    if (directive != "file") return fail("unsupported directive '" + directive + "'");
    std::string path, extra;
    // An empty quoted path '' reads as a token but is refused.
    if (!ReadToken(line, &pos, &path) || path.empty()) return fail("file without a path");
    if (ReadToken(line, &pos, &extra)) return fail("text after the path");
    // Example: with the list in /media/a, the path clip.mp4 becomes /media/a/clip.mp4.
    if (path[0] != '/' && !listFolder.empty()) path = listFolder + "/" + path;
    files->push_back(path);
  }
  if (files->empty()) {
    if (error) *error = "the list names no file";
    return false;
  }
  return true;
}

bool ReadConcatList(const std::string& listPath, std::vector<std::string>* files, std::string* error) {
  FILE* f = std::fopen(listPath.c_str(), "rb");
  if (!f) {
    if (error) *error = "cannot open the list " + listPath;
    return false;
  }
  constexpr size_t kMaxList = 1 << 20;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text.append(buffer, n);
    // Checked after each read, so at most one buffer past the cap is read before refusing.
    if (text.size() > kMaxList) {
      std::fclose(f);
      if (error) *error = "the list is too large";
      return false;
    }
  }
  std::fclose(f);
  const size_t slash = listPath.rfind('/');
  // A list path with no slash lies in the current folder.
  const std::string folder = slash == std::string::npos ? "." : listPath.substr(0, slash);
  return ParseConcatList(text, folder, files, error);
}

}  // namespace kuvo::convert
