/*
 * Checks how BindEngine fills an EngineTable from the libraries named in LibraryNames and what its
 * BindingReport says. Each test names one library as a file that does not exist, then checks which
 * readiness flag drops and which slots stay null. The table is read as an array of pointer slots
 * in EngineEntries index order.
 */
#include "engine/engine_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace kuvo::engine;

TEST(EngineBinding, RealEngineBindsEveryEntryThePlayerCalls) {
  EngineTable table;
  LibraryNames names;
  // The conversion library is absent here, so playback readiness must not depend on it.
  names.convert = "libkuvo-no-such-convert.so";
  const BindingReport report = BindEngine(&table, names);

  EXPECT_TRUE(report.playback_ready) << report.Describe();
  for (const auto& e : EngineEntries()) {
    // Reads slot e.index, which relies on every field being one pointer wide and in entry order,
    // as the last test checks.
    void* const* field = reinterpret_cast<void* const*>(&table) + e.index;
    if (e.use == Use::kRequired) {
      EXPECT_NE(*field, nullptr) << e.name;
    }
  }
  EXPECT_NE(table.libvlc_media_player_set_xwindow, nullptr);
  // libvlc 3 lacks the extended build's input-thread and recording entries:
  // they are listed, and playback does not depend on them.
  for (const char* name : {"libvlc_get_input_thread", "libvlc_media_player_record_start", "libvlc_media_player_record_stop"}) {
    // Each name must be listed in report.unavailable.
    EXPECT_NE(std::find(report.unavailable.begin(), report.unavailable.end(), name), report.unavailable.end()) << name;
  }
}

TEST(EngineBinding, MissingConversionLibraryIsReportedAndLeavesItsEntriesNull) {
  EngineTable table;
  LibraryNames names;
  names.convert = "libkuvo-no-such-convert.so";
  const BindingReport report = BindEngine(&table, names);
  EXPECT_FALSE(report.conversion_ready);
  EXPECT_EQ(table.synth_trans, nullptr);
  EXPECT_EQ(table.stop_transcoding, nullptr);
  EXPECT_EQ(table.setposition_callback, nullptr);
  EXPECT_EQ(table.synth_image, nullptr);
  // The report names the library that failed to load.
  EXPECT_NE(report.Describe().find("libkuvo-no-such-convert.so"), std::string::npos) << report.Describe();
}

TEST(EngineBinding, MissingEngineRefusesPlayback) {
  EngineTable table;
  LibraryNames names;
  names.vlc = "libkuvo-no-such-vlc.so";
  const BindingReport report = BindEngine(&table, names);
  EXPECT_FALSE(report.playback_ready);
  EXPECT_EQ(table.libvlc_new, nullptr);
  EXPECT_NE(report.Describe().find("the VLC engine"), std::string::npos);
}

TEST(EngineBinding, TableOrderAndResolutionOrder) {
  const auto& entries = EngineEntries();
  // Each entry's index equals its position in the list.
  for (int i = 0; i < kEngineEntryCount; ++i) EXPECT_EQ(entries[i].index, i);
  EXPECT_STREQ(entries[0].name, "libvlc_audio_get_volume");
  EXPECT_STREQ(entries[27].name, "libvlc_get_input_thread");
  EXPECT_STREQ(entries[64].name, "synth_trans");
  EXPECT_STREQ(entries[67].name, "synth_image");
  // The table's slots line up with the fields.
  EngineTable table;
  EXPECT_EQ(reinterpret_cast<void*>(&table.synth_image), reinterpret_cast<void*>(reinterpret_cast<void**>(&table) + 67));

  const auto& order = ResolutionOrder();
  // No index appears twice among the 68 in the resolution order.
  EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 68u);
  const int expected_head[] = {26, 29, 30, 28, 27, 32, 31, 33};
  EXPECT_TRUE(std::equal(std::begin(expected_head), std::end(expected_head), order.begin() + 26));
  const int expected_tail[] = {51, 52, 53, 54, 55, 56, 57, 66, 64, 65, 67};
  // The last 11 places of the order, checked from its end.
  EXPECT_TRUE(std::equal(std::begin(expected_tail), std::end(expected_tail), order.end() - 11));
}
