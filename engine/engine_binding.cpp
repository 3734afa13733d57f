/*
 * Loads the two VLC libraries and the conversion library once per process, then fills an
 * EngineTable by looking up each entry in the shared entry list. Plain-language problems, the
 * names of optional entries that are missing, and two readiness flags are collected in a
 * BindingReport. LoadOnce keeps one LoadedLibrary per file name under a mutex; a failed load is
 * tried again on the next bind, with its error kept for the report. FieldOf and EngineEntries are
 * generated from the same macro list, so each table slot, name, library and use stay in step. The
 * X window entry is resolved apart from the list, and the process locale is set at the end of
 * every bind.
 */
#include "engine/engine_binding.h"

#include <clocale>
#include <map>
#include <memory>
#include <mutex>

#include "engine/mediainfo_binding.h"
#include "platform/shared_library.h"

namespace kuvo::engine {

namespace {

// Libraries are never unloaded once loaded: players come and go, the
// engine's threads and plug-ins must not lose their code under them.
struct LoadedLibrary {
  SharedLibrary library;
  std::string error;
};

// Each entry sits behind a unique_ptr in the map, so the returned reference stays valid as other
// names are added. A name that already loaded is returned without loading it again, and Keep runs
// only after a successful load.
LoadedLibrary& LoadOnce(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<LoadedLibrary>> loaded;
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = loaded[name];
  if (!slot) slot = std::make_unique<LoadedLibrary>();
  if (!slot->library.loaded()) {
    if (slot->library.Load(name)) {
      slot->library.Keep();
      slot->error.clear();
    } else {
      slot->error = slot->library.error();
    }
  }
  return *slot;
}

const char* LibraryLabel(Library library) {
  switch (library) {
    case Library::kVlc: return "the VLC engine";
    case Library::kVlcCore: return "the VLC engine core";
    case Library::kConvert: return "the conversion library";
  }
  return "";
}

// Gives the address of the table field for an index as a void**, so one loop can store entries of
// any type; an index outside the list gives nullptr.
void** FieldOf(EngineTable* table, int index) {
  switch (index) {
#define KUVO_FIELD_CASE(idx, name, library, use, type) \
  case idx: return reinterpret_cast<void**>(&table->name);
    KUVO_ENGINE_ENTRIES(KUVO_FIELD_CASE)
#undef KUVO_FIELD_CASE
  }
  return nullptr;
}

}  // namespace

const std::array<EntryInfo, kEngineEntryCount>& EngineEntries() {
  static const std::array<EntryInfo, kEngineEntryCount> entries = {{
#define KUVO_ENTRY_INFO(idx, name, library, use, type) {idx, #name, Library::library, Use::use},
      KUVO_ENGINE_ENTRIES(KUVO_ENTRY_INFO)
#undef KUVO_ENTRY_INFO
  }};
  return entries;
}

// Each index from 0 to 67 appears exactly once, so every table field is set; only the order of the
// lookups differs from table order.
const std::array<int, kEngineEntryCount>& ResolutionOrder() {
  static const std::array<int, kEngineEntryCount> order = [] {
    std::array<int, kEngineEntryCount> o{};
    size_t n = 0;
    auto add = [&](int first, int last) {
      for (int i = first; i <= last; ++i) o[n++] = i;
    };
    add(0, 26);
    add(29, 30);
    add(28, 28);
    add(27, 27);
    add(32, 32);
    add(31, 31);
    add(33, 40);
    add(42, 42);
    add(41, 41);
    add(45, 49);
    add(58, 58);
    add(60, 63);
    add(50, 50);
    add(43, 43);
    add(59, 59);
    add(44, 44);
    add(51, 57);
    add(66, 66);
    add(64, 65);
    add(67, 67);
    return o;
  }();
  return order;
}

std::string BindingReport::Describe() const {
  std::string text;
  for (const auto& p : problems) {
    if (!text.empty()) text += "\n";
    text += p;
  }
  return text;
}

BindingReport BindEngine(EngineTable* table, const LibraryNames& names) {
  BindingReport report;
  *table = EngineTable();
  mediainfo::Bind();  // frame sizes read 0 without it; nothing to report here

  LoadedLibrary& vlc = LoadOnce(names.vlc);
  LoadedLibrary& core = LoadOnce(names.vlccore);
  LoadedLibrary& convert = LoadOnce(names.convert);
  // Maps an entry's library to its loaded module; the final return is reached only for a value
  // outside the enum.
  const auto module = [&](Library library) -> LoadedLibrary& {
    switch (library) {
      case Library::kVlc: return vlc;
      case Library::kVlcCore: return core;
      case Library::kConvert: return convert;
    }
    return vlc;
  };

  bool playback = true;
  bool conversion = true;
  for (const auto& [library, label] : {std::pair{Library::kVlc, names.vlc}, std::pair{Library::kVlcCore, names.vlccore},
                                        std::pair{Library::kConvert, names.convert}}) {
    LoadedLibrary& m = module(library);
    if (!m.library.loaded()) {
      // A failed conversion library refuses only conversion; a failed VLC or core library refuses
      // playback.
      report.problems.push_back(std::string("Cannot load ") + LibraryLabel(library) + " (" + label + "): " + m.error);
      (library == Library::kConvert ? conversion : playback) = false;
    }
  }

  const auto& entries = EngineEntries();
  for (int index : ResolutionOrder()) {
    const EntryInfo& info = entries[index];
    LoadedLibrary& m = module(info.library);
    void* address = m.library.loaded() ? m.library.Symbol(info.name) : nullptr;
    *FieldOf(table, index) = address;
    // Entries of a library that did not load are skipped, because the load failure was already
    // reported above; a missing kBound entry stays null and is neither reported nor fatal.
    if (address || !m.library.loaded()) continue;
    switch (info.use) {
      case Use::kRequired:
        playback = false;
        report.problems.push_back(std::string(LibraryLabel(info.library)) + " lacks the entry " + info.name);
        break;
      case Use::kConvert:
        conversion = false;
        report.problems.push_back(std::string(LibraryLabel(info.library)) + " lacks the entry " + info.name);
        break;
      case Use::kOptional:
        report.unavailable.push_back(info.name);
        break;
      case Use::kBound:
        break;
    }
  }

  // Resolved outside the entry list, and required for playback whenever the VLC library loaded.
  if (vlc.library.loaded()) {
    table->libvlc_media_player_set_xwindow = reinterpret_cast<decltype(table->libvlc_media_player_set_xwindow)>(
        vlc.library.Symbol("libvlc_media_player_set_xwindow"));
    if (!table->libvlc_media_player_set_xwindow) {
      playback = false;
      report.problems.push_back("the VLC engine lacks the entry libvlc_media_player_set_xwindow");
    }
  }

  // The user's locale for file names and messages; numbers stay in the
  // "C" form so that option strings and printed figures read the same
  // everywhere.
  std::setlocale(LC_ALL, "");
  // Comes after LC_ALL, because setting LC_ALL to the environment's locale also changes the
  // numeric category.
  std::setlocale(LC_NUMERIC, "C");

  report.playback_ready = playback;
  report.conversion_ready = conversion;
  return report;
}

}  // namespace kuvo::engine
