/*
 * Reads and writes keyframe paths as JSON with nlohmann::json. Reading is done in stages: a size
 * check, then a SAX pass through WhereTracker whose only use is to locate a number too large for a
 * double, then a full parse whose members are checked in order. Each key is checked through
 * ReadKey and ReadNumber, and the first failure writes *error and stops the read. Writing rebuilds
 * the document from a ViewPath, and LoadViewPath reads a file into memory and hands its text to
 * ReadViewPath.
 */
#include "keyframes/path_json.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

namespace kuvo::keyframes {

namespace {

using nlohmann::json;

std::string Number(double v) {
  char text[32];
  // %g keeps at most six significant digits, so messages show values such as 4.5 or 1e+06 rather
  // than the exact stored double.
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Reads one finite number member of a key; false with the reason.
bool ReadNumber(const json& key, const std::string& where, const char* name, double* out, std::string* error) {
  const auto it = key.find(name);
  if (it == key.end()) {
    *error = where + "." + name + ": missing";
    return false;
  }
  if (!it->is_number()) {
    *error = where + "." + name + ": not a number";
    return false;
  }
  const double v = it->get<double>();
  if (!std::isfinite(v)) {
    *error = where + "." + name + ": not a finite number";
    return false;
  }
  *out = v;
  return true;
}

// Fields of *key are written as they are read, so a failed key may be left partly filled.
// ReadViewPath then discards it.
bool ReadKey(const json& item, size_t index, PathMode mode, ViewKey* key, std::string* error) {
  const std::string where = "keys[" + std::to_string(index) + "]";
  if (!item.is_object()) {
    *error = where + ": not an object";
    return false;
  }
  // Short-circuiting makes the error name the first bad member in the order time, yaw, pitch, fov.
  // Yaw only has to be finite.
  if (!ReadNumber(item, where, "time", &key->time, error) || !ReadNumber(item, where, "yaw", &key->yaw, error) ||
      !ReadNumber(item, where, "pitch", &key->pitch, error) || !ReadNumber(item, where, "fov", &key->fov, error)) {
    return false;
  }
  if (key->time < 0) {
    *error = where + ".time: " + Number(key->time) + " is before the start";
    return false;
  }
  if (key->pitch < kMinPitch || key->pitch > kMaxPitch) {
    *error = where + ".pitch: " + Number(key->pitch) + " is outside -90..90";
    return false;
  }
  const FovRange range = FovRangeOf(mode);
  if (key->fov < range.lo || key->fov > range.hi) {
    *error = where + ".fov: " + Number(key->fov) + " is outside " + Number(range.lo) + ".." + Number(range.hi) +
             " of the " + ModeName(mode) + " mode";
    return false;
  }
  key->arrival = Arrival::kSmooth;
  // A non-string arrival compares unequal to both names and so gets the same refusal.
  if (const auto it = item.find("arrival"); it != item.end()) {
    if (*it == "linear") {
      key->arrival = Arrival::kLinear;
    } else if (*it != "smooth") {
      *error = where + ".arrival: neither \"smooth\" nor \"linear\"";
      return false;
    }
  }
  return true;
}

// Follows where the parser is (member names, list indices), so a number no
// double holds is reported at its key rather than as a broken file.
class WhereTracker : public nlohmann::json_sax<json> {
 public:
  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Open(false); }
  bool key(string_t& name) override {
    // Only the innermost object's frame holds a name, and it is the last member name seen there.
    m_frames.back().key = name;
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(true); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    // nlohmann reports a number that overflows its type as error 406. Every other syntax error is
    // left for the full parse to describe.
    m_overflow = e.id == 406;
    return false;
  }

  bool overflow() const { return m_overflow; }
  std::string Where() const {
    std::string where;
    for (const Frame& f : m_frames) {
      if (f.array) where += "[" + std::to_string(f.index) + "]";
      else where += (where.empty() ? "" : ".") + f.key;
    }
    return where;
  }

 private:
  struct Frame {
    bool array;
    size_t index = 0;
    std::string key;
  };
  bool Value() {
    // The enclosing array's index is advanced only after an element ends. While a bad number is
    // being parsed, the index therefore still names that element, e.g. "keys[2].time".
    if (!m_frames.empty() && m_frames.back().array) ++m_frames.back().index;
    return true;
  }
  bool Open(bool array) {
    m_frames.push_back(Frame{array, 0, {}});
    return true;
  }
  bool Close() {
    m_frames.pop_back();
    // A closed object or array counts as one element of its parent.
    return Value();
  }
  std::vector<Frame> m_frames;
  bool m_overflow = false;
};

}  // namespace

bool ReadViewPath(const std::string& text, ViewPath* path, std::string* error) {
  if (text.size() > kMaxPathBytes) {
    *error = "larger than a keyframe path can be (" + std::to_string(kMaxPathBytes >> 20) + " MB)";
    return false;
  }
  WhereTracker tracker;
  // The SAX pass reports only overflow. Any other failure falls through to json::parse, whose
  // exception carries the message.
  if (!json::sax_parse(text, &tracker) && tracker.overflow()) {
    *error = tracker.Where() + ": not a finite number";
    return false;
  }
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 1, ...": the
    // bracketed part means nothing to a reader.
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at ..." becomes "parse error at ...". Text
    // without that prefix is kept whole.
    if (const size_t end = what.find("] "); what.rfind("[json.", 0) == 0 && end != std::string::npos) {
      what.erase(0, end + 2);
    }
    *error = "not JSON: " + what;
    return false;
  }
  if (!doc.is_object()) {
    *error = "not a keyframe path: the file is not a JSON object";
    return false;
  }
  const auto version = doc.find("version");
  if (version == doc.end()) {
    *error = "version: missing";
    return false;
  }
  // A float such as 1.0 is refused here. dump() shows the value as written in JSON, quotes
  // included.
  if (!version->is_number_integer() || version->get<int64_t>() != kPathVersion) {
    *error = "version: unknown version " + version->dump() + " (this program reads version " +
             std::to_string(kPathVersion) + ")";
    return false;
  }
  const auto mode = doc.find("mode");
  if (mode == doc.end()) {
    *error = "mode: missing";
    return false;
  }
  // A mode that is not a string is treated like an unknown name.
  const std::optional<PathMode> m = mode->is_string() ? ModeByName(mode->get<std::string>()) : std::nullopt;
  if (!m) {
    *error = "mode: " + mode->dump() + " is neither \"tile\" nor \"planet\"";
    return false;
  }
  const auto keys = doc.find("keys");
  if (keys == doc.end()) {
    *error = "keys: missing";
    return false;
  }
  if (!keys->is_array()) {
    *error = "keys: not a list";
    return false;
  }
  if (keys->empty()) {
    *error = "keys: no key";
    return false;
  }
  ViewPath read;
  read.mode = *m;
  read.keys.resize(keys->size());
  for (size_t i = 0; i < keys->size(); ++i) {
    if (!ReadKey((*keys)[i], i, *m, &read.keys[i], error)) return false;
    // Together with the check below, this keeps times strictly increasing, with equal times and
    // decreasing times reported separately.
    if (i > 0 && read.keys[i].time == read.keys[i - 1].time) {
      *error = "keys[" + std::to_string(i) + "].time: " + Number(read.keys[i].time) + " is the time of keys[" +
               std::to_string(i - 1) + "] too";
      return false;
    }
    if (i > 0 && read.keys[i].time < read.keys[i - 1].time) {
      *error = "keys[" + std::to_string(i) + "].time: " + Number(read.keys[i].time) + " comes before keys[" +
               std::to_string(i - 1) + "] at " + Number(read.keys[i - 1].time) + "; times must increase";
      return false;
    }
  }
  *path = std::move(read);
  return true;
}

std::string WriteViewPath(const ViewPath& path) {
  json keys = json::array();
  for (const ViewKey& k : path.keys) {
    json key = {{"time", k.time}, {"yaw", k.yaw}, {"pitch", k.pitch}, {"fov", k.fov}};
    // Arrival is written for every key, including the default "smooth".
    key["arrival"] = k.arrival == Arrival::kLinear ? "linear" : "smooth";
    keys.push_back(std::move(key));
  }
  const json doc = {{"version", kPathVersion}, {"mode", ModeName(path.mode)}, {"keys", std::move(keys)}};
  // Nothing is validated here, and the output is indented by two spaces.
  return doc.dump(2) + "\n";
}

bool LoadViewPath(const std::string& file, ViewPath* path, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = file + ": cannot be read";
    return false;
  }
  std::string text;
  char buffer[65536];
  // The last read comes up short and sets failbit, but its gcount() bytes are still appended.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    // Reading stops once the limit is passed, so ReadViewPath refuses the text by its size without
    // the whole file being loaded.
    if (text.size() > kMaxPathBytes) break;
  }
  // Only bad() marks a real read error. Reaching the end of the file also sets failbit, and that
  // case is normal.
  if (in.bad()) {
    *error = file + ": cannot be read";
    return false;
  }
  if (!ReadViewPath(text, path, error)) {
    *error = file + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace kuvo::keyframes
