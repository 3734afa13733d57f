#pragma once
// Binds the VLC engine (libvlc.so.5, libvlccore.so.9) and the conversion
// library (libconvert.so) into one table of entry points per player. The
// libraries stay loaded for the life of the process; binding again only
// resolves the names anew.
//
// Binding checks what the program will call. A missing library or required
// entry is reported in plain words and makes playback (or conversion)
// refused: callers test playback_ready / conversion_ready and never call a
// null entry. Entries of an extended engine build that libvlc 3 lacks are
// listed as unavailable, not fatal.
#include <array>
#include <string>
#include <vector>

#include "engine/engine_entries.h"

namespace kuvo::engine {

struct EngineTable {
#define KUVO_TABLE_FIELD(index, name, library, use, type) type name = nullptr;
  KUVO_ENGINE_ENTRIES(KUVO_TABLE_FIELD)
#undef KUVO_TABLE_FIELD
  // This platform's way of giving the engine a window to draw into when
  // it draws by itself (the plain-playback fallback).
  decltype(&::libvlc_media_player_set_xwindow) libvlc_media_player_set_xwindow = nullptr;
};

struct EntryInfo {
  int index;
  const char* name;
  Library library;
  Use use;
};

// The entries in table order.
const std::array<EntryInfo, kEngineEntryCount>& EngineEntries();
// Table indices in the order they are resolved.
const std::array<int, kEngineEntryCount>& ResolutionOrder();

struct BindingReport {
  bool playback_ready = false;
  bool conversion_ready = false;
  // Plain sentences: which library could not be loaded and why, which
  // required entry a library lacks.
  std::vector<std::string> problems;
  // Optional entries this engine build does not export.
  std::vector<std::string> unavailable;

  // All problems joined for a message box or the terminal.
  std::string Describe() const;
};

// File names looked up (executable folder first). Tests may point them
// elsewhere before binding.
struct LibraryNames {
  std::string vlc = "libvlc.so.5";
  std::string vlccore = "libvlccore.so.9";
  std::string convert = "libconvert.so";
};

BindingReport BindEngine(EngineTable* table, const LibraryNames& names = LibraryNames());

}  // namespace kuvo::engine
