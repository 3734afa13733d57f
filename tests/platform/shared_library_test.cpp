/*
 * Checks that SharedLibrary finds a library by bare name through the system search, resolves
 * symbols, and on failure stays unloaded with an error naming the file.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>

TEST(SharedLibrary, LoadsFromSystemSearchAndResolves) {
  kuvo::SharedLibrary lib;
  ASSERT_TRUE(lib.Load("libm.so.6")) << lib.error();
  EXPECT_NE(lib.Symbol("cos"), nullptr);
  EXPECT_EQ(lib.Symbol("no_such_entry_anywhere"), nullptr);
}

TEST(SharedLibrary, MissingLibrarySaysWhich) {
  kuvo::SharedLibrary lib;
  EXPECT_FALSE(lib.Load("libkuvo-not-there.so"));
  EXPECT_FALSE(lib.loaded());
  EXPECT_NE(lib.error().find("libkuvo-not-there.so"), std::string::npos);
  // With nothing loaded, Symbol returns null.
  EXPECT_EQ(lib.Symbol("cos"), nullptr);
}
