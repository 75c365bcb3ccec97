#include "core/multibyte.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(Multibyte, LeadByteTest) {
  struct Case {
    uint8_t first, second;
    int lead;
  } cases[] = {
      {0xA1, 0xA1, 1}, {0x81, 0x40, 0}, {0x41, 0xFF, 1}, {0x9F, 0x41, 0}, {0xA0, 0x00, 1}, {0x41, 0x42, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLeadByte(static_cast<uint16_t>(c.first | (c.second << 8))), c.lead)
        << std::hex << int(c.first) << " " << int(c.second);
  }
  const char lone[] = {static_cast<char>(0xB0)};
  EXPECT_EQ(IsLeadByteAt(lone, 1), 0);
}

TEST(Multibyte, CompareIgnoresAsciiCaseOnly) {
  EXPECT_EQ(CompareNoCase("bg01.EPA", "BG01.epa"), 0);
  EXPECT_LT(CompareNoCase("abc", "abd"), 0);
  EXPECT_GT(CompareNoCase("abcd", "ABC"), 0);
  // A trail byte that happens to be an ASCII letter is not folded.
  EXPECT_NE(CompareNoCase("\xB0\x61", "\xB0\x41"), 0);
  EXPECT_EQ(CompareNoCase("\xB0\x61x", "\xB0\x61X"), 0);
  EXPECT_EQ(UpperAscii("graph\\bg\xB0\x61.epa"), "GRAPH\\BG\xB0\x61.EPA");
  // A second byte of 0xFF makes any first byte a lead.
  EXPECT_EQ(UpperAscii("a\xFF\x62"), "a\xFF\x42");
  // Each text's lead is judged on its own next byte: here only the C starts
  // a double-byte character, so the a before it still folds.
  EXPECT_EQ(CompareNoCase("AC\xFF", "aC\xFF"), 0);
}

// A bounded copy keeps as much of the text as fits with its terminator, and
// never half of a double-byte character.
TEST(Multibyte, BoundedCopyKeepsWholeCharactersAndItsTerminator) {
  struct Case {
    const char* src;
    size_t capacity;
    const char* copied;
  } cases[] = {
      {"", 4, ""},
      {"abc", 4, "abc"},                    // exactly fills the field
      {"abcd", 4, "abc"},                   // cut to the field
      {"\xB0\xA1\xB0\xA1", 4, "\xB0\xA1"},  // the second character does not fit whole
      {"\xB0\xA1\xB0\xA1", 5, "\xB0\xA1\xB0\xA1"},
      {"a\xB0\xA1", 3, "a"},
      {"\xB0", 4, "\xB0"},  // a lone lead byte at the end is a byte
  };
  for (const Case& c : cases) {
    // The source in a buffer of its own length, so a read past it is caught.
    std::vector<char> src(c.src, c.src + std::strlen(c.src) + 1);
    std::vector<char> dst(c.capacity, 'x');
    EXPECT_EQ(CopyTextBounded(dst.data(), dst.size(), src.data()), std::strlen(c.copied)) << c.src;
    EXPECT_STREQ(dst.data(), c.copied) << c.src;
  }
}
