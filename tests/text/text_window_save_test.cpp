// The text-window block of a save: written, read back, refused when cut.
#include <gtest/gtest.h>

#include <vector>

#include "support/text_fixture.h"

namespace {

using texttest::Glyphs;
using texttest::Placed;
using texttest::StandardDesc;

class WindowSave : public texttest::TextSystem {
 protected:
  // Window 7 is hidden and holds a colour escape, a double-byte character and a new line, window 8
  // must be left out, and window 9 is plain and visible.
  void BuildScene() {
    TextWindowDesc d = StandardDesc(7);
    d.flags = kTextWindowNoLineRules;
    CTextWindow* a = Make(d);
    // Counts H, i, the double-byte character and the exclamation mark; the colour and new line
    // escapes add nothing.
    ASSERT_EQ(PrintTextWindowString(a, "Hi\\C00FF00\xB0\xA1\\n!", 1), 4);
    SetTextWindowVisible(a, 0);
    Make(StandardDesc(8), 1);  // a window of the menu context level is not saved
    CTextWindow* c = Make(StandardDesc(9));
    ASSERT_EQ(PrintTextWindowString(c, "ok", 1), 2);
  }
};

TEST_F(WindowSave, RoundTripsTheWindowsOfLevelZero) {
  BuildScene();
  const int32_t cells = FindTextWindow(7)->cells;
  // Without a writer the call only measures, and the result must match what the real write
  // produces.
  const uint32_t size = SaveTextWindows(nullptr);
  // A 4-byte window count, then for each window a 100-byte header and 21 bytes a cell: one of
  // text, four for the glyph mark and sixteen for colours. With 60 cells that is 4 + 2 * 1360 =
  // 2724.
  EXPECT_EQ(size, 4u + 2 * (100u + 21u * static_cast<uint32_t>(cells)));
  ByteWriter out;
  ASSERT_EQ(SaveTextWindows(&out), size);
  ASSERT_EQ(out.Size(), size);
  const std::vector<uint8_t> bytes = out.Take();
  EXPECT_EQ(bytes[0], 2);
  const std::vector<Placed> before = Glyphs(FindTextWindow(7));

  // The windows must be gone first, or the checks below could pass on the old ones.
  DestroyAllTextWindows();
  ByteReader in(bytes);
  ASSERT_EQ(LoadTextWindows(in), 1);
  EXPECT_EQ(g_TextWindowCount, 2);
  CTextWindow* a = FindTextWindow(7);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(FindTextWindow(8), nullptr);
  EXPECT_EQ(Glyphs(a), before);
  EXPECT_EQ(IsTextWindowVisible(a), 0);
  EXPECT_EQ(a->flags, kTextWindowNoLineRules);
  uint32_t colours[4];
  GetTextSpriteColors(a->glyphs[2], colours);
  EXPECT_EQ(colours[0], 0x00FF00u);
  GetTextSpriteColors(a->glyphs[0], colours);
  EXPECT_EQ(colours[0], 0xFFFFFFu);
  EXPECT_EQ(Glyphs(FindTextWindow(9)).size(), 2u);

  // Saving again gives the same bytes, the cursor aside.
  ByteWriter again;
  SaveTextWindows(&again);
  EXPECT_EQ(again.Size(), bytes.size());
  std::vector<uint8_t> resaved = again.Take();
  std::vector<uint8_t> original = bytes;
  const size_t window = 100 + 21 * static_cast<size_t>(cells);
  // The cursor sits at byte 84 of each header, so at 88 and, with 60 cells, at 1448. Zeroing it in
  // both copies takes it out of the comparison.
  for (size_t at : {size_t{4 + 84}, 4 + window + 84}) {
    StoreU32LE(&resaved[at], 0);
    StoreU32LE(&original[at], 0);
  }
  EXPECT_EQ(resaved, original);
}

// The first window's record, field by field, and its cells.
TEST_F(WindowSave, TheBlockHoldsEachWindowsFieldsAndCells) {
  BuildScene();
  ByteWriter out;
  SaveTextWindows(&out);
  const std::vector<uint8_t> b = out.Take();
  ASSERT_EQ(b.size(), 4u + 2 * (100u + 21u * 60u));
  auto u32 = [&](size_t at) { return LoadU32LE(&b[at]); };
  // The first field is the visible mark, 0 as BuildScene hid this window, and the second its id.
  // The 20 columns are 240 / 12, and three rows 30 apart with glyphs of 24 need 2 * 30 + 24 = 84.
  const uint32_t fields[] = {0, 7, 1, kTextWindowNoLineRules, 20, 3, 240, 84};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(u32(4 + 4 * i), fields[i]) << "field " << i;
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(u32(4 + 32 + 4 * i), 0xFFFFFFu) << "text colour " << i;
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(u32(4 + 48 + 4 * i), 0u) << "shadow colour " << i;
  EXPECT_EQ(u32(4 + 64), 0x41400000u);  // a half pitch of 12.0
  // Line pitch, x, y and glyph size, then the cursor: 21, one past the exclamation mark in cell
  // 20.
  const uint32_t tail[] = {30, 100, 50, 24, 21, 0, 0};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(u32(4 + 68 + 4 * i), tail[i]) << "field " << 17 + i;
  for (size_t i = 96; i < 100; ++i) EXPECT_EQ(b[4 + i], 0) << i;
  std::vector<uint8_t> text(60, 0);
  text[0] = 'H';
  text[1] = 'i';
  text[2] = 0xB0;
  text[3] = 0xA1;
  text[20] = '!';
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 104, b.begin() + 164), text);
  for (size_t k = 0; k < 60; ++k) {
    const size_t at = 164 + 20 * k;
    // Cell 3 holds the second byte of the double-byte character, so it has text but no glyph of
    // its own.
    const bool glyph = k == 0 || k == 1 || k == 2 || k == 20;
    const uint32_t colour = !glyph ? 0u : k >= 2 ? 0x00FF00u : 0xFFFFFFu;  // the escape colours the rest
    EXPECT_EQ(u32(at), glyph ? 1u : 0u) << "cell " << k;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(u32(at + 4 + 4 * i), colour) << "cell " << k << " colour " << i;
  }
  // The second saved window is the third made: the menu's window is left out.
  EXPECT_EQ(u32(4 + 1360 + 4), 9u);
  EXPECT_EQ(u32(4 + 1360), 1u);
}

TEST_F(WindowSave, TruncatedOrInconsistentBlocksChangeNothing) {
  BuildScene();
  ByteWriter out;
  SaveTextWindows(&out);
  const std::vector<uint8_t> bytes = out.Take();
  DestroyAllTextWindows();
  // Tries each length through the count, the header and the first text bytes, then every 97th. The
  // full length is left out because it would load.
  for (size_t n = 0; n < bytes.size(); n += (n < 120 ? 1 : 97)) {
    ByteReader in(bytes.data(), n);
    EXPECT_EQ(LoadTextWindows(in), 0) << n << " bytes";
    ASSERT_EQ(g_TextWindowCount, 0) << n << " bytes";
  }
  struct Patch {
    const char* what;
    size_t offset;
    uint32_t value;
  };
  // Each patch spoils one number in the count or the first record. The second record stays valid,
  // yet it must not be loaded either.
  const Patch patches[] = {
      {"cols that the geometry does not give", 4 + 16, 21},
      {"a half pitch of 0", 4 + 64, 0},
      {"a line pitch of 0", 4 + 68, 0},
      {"a size above the width", 4 + 80, 1000},
      {"more windows than the table holds", 0, 200},
  };
  for (const Patch& p : patches) {
    std::vector<uint8_t> bad = bytes;
    StoreU32LE(&bad[p.offset], p.value);
    ByteReader in(bad);
    EXPECT_EQ(LoadTextWindows(in), 0) << p.what;
    EXPECT_EQ(g_TextWindowCount, 0) << p.what;
  }
}

}  // namespace
