/*
 * Checks the conversions between the two double-byte code pages 936 and 932, UTF-8 and UTF-32
 * against fixed byte strings. The two directions treat bad input differently: decoding puts U+FFFD
 * in place of what it cannot read and goes on, while encoding returns false. Character codes held
 * in one integer follow a third rule and give 0 for no character. The tests share no state and can
 * run in any order.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <thread>

using platform::CodePage;

namespace {

struct DecodeCase {
  const char* bytes;
  CodePage cp;
  std::u32string expected;
};

TEST(CodePage, DecodesToUtf32) {
  // The last literal is split because a hex escape takes in every hex digit that follows, and "b"
  // is one.
  const DecodeCase cases[] = {
      {"abc", CodePage::kCp936, U"abc"},
      {"\xB0\xA1", CodePage::kCp936, U"\u554A"},                  // 啊
      {"\xC4\xE3\xBA\xC3!", CodePage::kCp936, U"\u4F60\u597D!"},  // 你好!
      {"\xBA\xDA\xCC\xE5", CodePage::kCp936, U"\u9ED1\u4F53"},    // 黑体
      {"\x82\xA0", CodePage::kCp932, U"\u3042"},                  // あ
      {"\x82\x6C\x82\x72", CodePage::kCp932, U"\uFF2D\uFF33"},    // ＭＳ
      {"\xB1", CodePage::kCp932, U"\uFF71"},                      // half-width katakana
      {"\xB0", CodePage::kCp936, U"\uFFFD"},                      // lead byte cut by the end
      {"a\xFF"
       "b",
       CodePage::kCp936, U"a\uFFFDb"},  // byte that starts nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::MultibyteToUtf32(c.bytes, c.cp), c.expected) << c.bytes;
  }
}

TEST(CodePage, KeepsEmbeddedZeroBytes) {
  // The length is given because a view built from the pointer alone would end at the zero byte.
  std::string_view text("a\0b", 3);
  EXPECT_EQ(platform::MultibyteToUtf32(text), std::u32string(U"a\0b", 3));
}

TEST(CodePage, DecodesToUtf8) {
  // Without a second argument the bytes are read as code page 936: C4 E3 gives U+4F60, which is E4
  // BD A0 in UTF-8.
  EXPECT_EQ(platform::MultibyteToUtf8("\xC4\xE3\xBA\xC3"), "\xE4\xBD\xA0\xE5\xA5\xBD");
  EXPECT_EQ(platform::MultibyteToUtf8("\x82\xA0", CodePage::kCp932), "\xE3\x81\x82");
  EXPECT_EQ(platform::MultibyteToUtf8(""), "");
  EXPECT_EQ(platform::MultibyteToUtf8("x\xB0"), "x\xEF\xBF\xBD");
}

TEST(CodePage, EncodesAndRoundTrips) {
  std::string out;
  ASSERT_TRUE(
      platform::Utf8ToMultibyte("\xE5\x95\x8A"
                                "01.bmp",
                                CodePage::kCp936, &out));  // 啊01.bmp
  EXPECT_EQ(out,
            "\xB0\xA1"
            "01.bmp");
  ASSERT_TRUE(platform::Utf8ToMultibyte("\xE3\x81\x82", CodePage::kCp932, &out));
  EXPECT_EQ(out, "\x82\xA0");
  ASSERT_TRUE(platform::Utf32ToMultibyte(U"\u9ED1\u4F53", CodePage::kCp936, &out));
  EXPECT_EQ(out, "\xBA\xDA\xCC\xE5");
  EXPECT_EQ(platform::MultibyteToUtf8(out), "\xE9\xBB\x91\xE4\xBD\x93");
}

TEST(CodePage, EncodingFailsOnWhatCannotBeRepresented) {
  // Filled beforehand, so that the check below shows a failed conversion clearing the output.
  std::string out = "stale";
  EXPECT_FALSE(platform::Utf8ToMultibyte("\xF0\x9F\x98\x80", CodePage::kCp936, &out));  // emoji
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(platform::Utf32ToMultibyte(U"a\uAC00", CodePage::kCp936, &out));  // Hangul
  EXPECT_FALSE(platform::Utf32ToMultibyte(U"\uAC00", CodePage::kCp932, &out));
  // A character the converter would drop without a word (a tag letter): two
  // names on disk must never come to one game name.
  EXPECT_FALSE(platform::Utf8ToMultibyte("a\xF3\xA0\x81\x8C", CodePage::kCp936, &out));
  // In order: an overlong "/", a three-byte sequence cut after two, the surrogate U+D800, a
  // continuation byte with no lead, and U+110000, one past the last code point.
  const char* malformed[] = {"\xC0\xAF", "\xE5\x95", "\xED\xA0\x80", "\x80", "\xF4\x90\x80\x80"};
  for (const char* m : malformed) {
    EXPECT_FALSE(platform::Utf8ToMultibyte(m, CodePage::kCp936, &out)) << m;
  }
  EXPECT_FALSE(platform::Utf32ToMultibyte(std::u32string(1, char32_t{0x110000}), CodePage::kCp936, &out));
}

TEST(CodePage, CharCodesUseFirstByteHigh) {
  // A code below 0x100 is a single byte; above that the high byte comes first in the text, so
  // 0xB0A1 stands for B0 A1. The zero results are a lead byte alone (0x0081), a lead byte with a
  // zero after it (0xB000), a single-byte letter in the lead place (0x41B0) and a pair that is not
  // assigned (0xFFFF).
  struct {
    uint16_t code;
    CodePage cp;
    char32_t expected;
  } const cases[] = {
      {0xB0A1, CodePage::kCp936, 0x554A}, {0xA1A1, CodePage::kCp936, 0x3000}, {0x0041, CodePage::kCp936, 'A'},
      {0x82A0, CodePage::kCp932, 0x3042}, {0x00B1, CodePage::kCp932, 0xFF71}, {0x0081, CodePage::kCp936, 0},
      {0xB000, CodePage::kCp936, 0},      {0x41B0, CodePage::kCp936, 0},      {0xFFFF, CodePage::kCp936, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::CharCodeToUtf32(c.code, c.cp), c.expected) << std::hex << c.code;
  }
}

TEST(CodePage, Utf8Helpers) {
  std::u32string wide;
  ASSERT_TRUE(platform::Utf8ToUtf32("a\xC3\xA9\xE5\x95\x8A\xF0\x9F\x98\x80", &wide));
  EXPECT_EQ(wide, U"a\u00E9\u554A\U0001F600");
  EXPECT_EQ(platform::Utf32ToUtf8(wide), "a\xC3\xA9\xE5\x95\x8A\xF0\x9F\x98\x80");
  EXPECT_EQ(platform::Utf32ToUtf8(std::u32string(1, char32_t{0xD800})), "\xEF\xBF\xBD");
  // Each length's first and last character, both ways; what is no character
  // becomes the replacement one.
  const struct {
    char32_t c;
    const char* utf8;
  } edges[] = {
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xE000, "\xEE\x80\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& e : edges) {
    EXPECT_EQ(platform::Utf32ToUtf8(std::u32string(1, e.c)), e.utf8) << std::hex << static_cast<uint32_t>(e.c);
    // These two were replaced by U+FFFD on the way out, so decoding cannot give them back.
    if (e.c == 0xDFFF || e.c == 0x110000) continue;
    ASSERT_TRUE(platform::Utf8ToUtf32(e.utf8, &wide)) << std::hex << static_cast<uint32_t>(e.c);
    EXPECT_EQ(wide, std::u32string(1, e.c)) << std::hex << static_cast<uint32_t>(e.c);
  }
}

// Each thread keeps its own converters: a thread that ends gives them back
// (the leak checker at exit sees any it kept).
TEST(CodePage, ThreadsThatConvertAndEndLeaveNothingHeld) {
  // The join waits until the thread has ended and its thread-local objects are destroyed, so the
  // rounds never overlap.
  for (int i = 0; i < 4; ++i) {
    std::thread t([] {
      EXPECT_EQ(platform::MultibyteToUtf8("\xC4\xE3"), "\xE4\xBD\xA0");
      std::string out;
      EXPECT_TRUE(platform::Utf8ToMultibyte("\xE3\x81\x82", CodePage::kCp932, &out));
    });
    t.join();
  }
}

}  // namespace
