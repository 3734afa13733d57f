/*
 * Tests the UTF-8 and UTF-16 conversions: valid text survives a round trip, and each damaged
 * sequence becomes U+FFFD in either direction.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

using kuvo::Utf16ToUtf8;
using kuvo::Utf8ToUtf16;

TEST(Text, RoundTripsPathsInManyScripts) {
  for (const char* s : {"", "/home/ann/Kuvo Player/", "/媒体/全景视频.mp4", "emoji \xF0\x9F\x8E\xA5 x"}) {
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
  }
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x8E\xA5").size(), 2u);  // surrogate pair
}

TEST(Text, DamagedInputBecomesReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("a\xC3"), u"a\uFFFD");            // truncated sequence
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD");           // overlong '/'
  // 0xFF never starts a UTF-8 sequence, and the byte after it still decodes.
  EXPECT_EQ(Utf8ToUtf16("\xFF" "b"), u"\uFFFD" "b");
  // A lone high surrogate before x becomes EF BF BD, the UTF-8 form of U+FFFD, then x.
  const char16_t lone[] = {0xD800, u'x', 0};
  EXPECT_EQ(Utf16ToUtf8(lone), "\xEF\xBF\xBDx");
}
