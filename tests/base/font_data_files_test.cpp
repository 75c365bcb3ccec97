// Prerendered font files: parsed from bytes, looked up by font type and, for
// the special codes, by size.
#include "base/font_data_files.h"

#include <gtest/gtest.h>

#include "support/font_data_writer.h"

namespace {

// Builds a node on the heap for AppendFontDataFile; TearDown releases the appended nodes. The
// reader runs over the node's own copy of the bytes, because the caller's vector is a temporary
// that ends with the calling statement.
CFontDataFile* Parsed(int32_t number, const std::vector<uint8_t>& bytes) {
  CFontDataFile* node = new CFontDataFile;
  node->number = number;
  node->image = bytes;
  ByteReader r(node->image);
  EXPECT_TRUE(ParseFontDataFile(r, node));
  return node;
}

class FontData : public ::testing::Test {
 protected:
  // The appended files are shared state that outlives a test, and a later test expects to find
  // none.
  void TearDown() override { FreeFontDataFiles(); }
};

TEST_F(FontData, SpecialCodesComeFromTheFontOfTheirSize) {
  AppendFontDataFile(Parsed(3, fontdata::Build(24, {{0xFF05, 10}, {'A', 20}}, 7)));
  AppendFontDataFile(Parsed(4, fontdata::Build(32, {{0xFF05, 30}, {0xA1B0, 40}}, 9)));
  int32_t size = 32;
  uint32_t bytes = 0, extra = 0;
  // Font type 1 has no file here, yet the code is found: for 0xFF05 the size 32 alone picks file
  // 4.
  const uint8_t* g = FindFontDataGlyph(1, 0xFF05, &size, &bytes, &extra);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g[0], 30);
  EXPECT_EQ(bytes, 32u * 32u);
  EXPECT_EQ(extra, 9u);
  size = 24;
  EXPECT_EQ(FindFontDataGlyph(99, 0xFF05, &size, &bytes, &extra)[0], 10);
  size = 28;
  EXPECT_EQ(FindFontDataGlyph(3, 0xFF05, &size, nullptr, nullptr), nullptr);
  // Other codes come from the file numbered by the font type, at its size.
  size = 0;
  g = FindFontDataGlyph(3, 'A', &size, &bytes, nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g[0], 20);
  // The size went in as 0 and comes back as the file's own, 24. A single-byte glyph is half as
  // wide as it is high, so its bitmap takes 12 * 24 = 288 bytes.
  EXPECT_EQ(size, 24);
  EXPECT_EQ(bytes, 12u * 24u);
  EXPECT_EQ(FindFontDataGlyph(3, 'B', &size, nullptr, nullptr), nullptr);
  EXPECT_EQ(FindFontDataGlyph(5, 'A', &size, nullptr, nullptr), nullptr);
  // The answer does not depend on a glyph being present: file 3 has no bitmap for 'B', yet 'B'
  // counts. Font type 5 has no file, so 'A' does not count there, while 0xFF00 still does.
  EXPECT_TRUE(IsFontDataChar(3, 'B'));
  EXPECT_TRUE(IsFontDataChar(5, 0xFF00));
  EXPECT_FALSE(IsFontDataChar(5, 'A'));
}

TEST_F(FontData, MalformedFilesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> cut = fontdata::Build(16, {{'A', 1}, {0xA1B0, 2}});
  cut.resize(cut.size() - 1);
  std::vector<uint8_t> overCount = fontdata::Build(16, {{'A', 1}});
  // The count at offset 12 now claims 4294967295 glyphs where one record follows. It must be held
  // against the bytes that remain, since multiplying it by a record size would overflow 32 bits.
  StoreU32LE(&overCount[12], 0xFFFFFFFFu);
  const Case cases[] = {
      {"a short header", std::vector<uint8_t>(31, 0)},
      {"a glyph cut short", cut},
      {"a count past the records", overCount},
      {"a glyph size of 0", fontdata::Build(0, {})},
      {"a glyph size above 256", fontdata::Build(257, {})},
      {"bitmaps smaller than a cell", fontdata::Build(16, {{'A', 1}}, 0, 16 * 16 - 1, 8 * 16)},
      {"single-byte bitmaps smaller than a cell", fontdata::Build(16, {{'A', 1}}, 0, 16 * 16, 8 * 16 - 1)},
  };
  for (const Case& c : cases) {
    CFontDataFile node;
    ByteReader r(c.bytes);
    EXPECT_FALSE(ParseFontDataFile(r, &node)) << c.what;
  }
  CFontDataFile node;
  // 256 is the largest glyph size accepted, as 257 is refused above, and a file without glyphs is
  // valid.
  const std::vector<uint8_t> empty = fontdata::Build(256, {});
  ByteReader r(empty);
  EXPECT_TRUE(ParseFontDataFile(r, &node));
}

TEST_F(FontData, NoFilesServeNothing) {
  EXPECT_FALSE(HasFontDataFiles());
  int32_t size = 24;
  EXPECT_EQ(FindFontDataGlyph(1, 0xFF05, &size, nullptr, nullptr), nullptr);
  // Even with no files loaded, 0xFF05 still counts by its code alone, although the lookup above
  // finds no glyph for it.
  EXPECT_TRUE(IsFontDataChar(1, 0xFF05));
  EXPECT_FALSE(IsFontDataChar(1, 0xA1B0));
}

}  // namespace
