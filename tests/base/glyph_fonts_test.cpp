// Game fonts and the glyph rasteriser: the face table, clipping into the
// cell, the grey levels, and a real CJK font through fontconfig.
#include "base/glyph_fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/glyph_cache.h"
#include "platform/glyph_raster.h"

namespace {

TEST(GameFonts, FaceTableGivesWeightSlantAndPitch) {
  struct Case {
    int32_t type;
    bool made;
    int weight;
    bool italic, fixed, serif;
    const char* face;
  };
  const Case cases[] = {
      {1, true, 400, false, true, false, "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"},
      {0x10001, true, 700, false, true, false, nullptr},
      {0x20002, true, 400, true, false, false, nullptr},
      {3, true, 400, false, true, true, nullptr},
      {4, true, 400, false, false, true, nullptr},
      {5, true, 700, false, false, false, "\xE9\xBB\x91\xE4\xBD\x93"},
      {6, true, 700, false, false, false, nullptr},
      {0, false, 0, false, false, false, nullptr},
      {7, false, 0, false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    platform::FontRequest r;
    char face[64];
    ASSERT_EQ(DescribeGameFont(c.type, 24, &r, face, sizeof face), c.made) << c.type;
    if (!c.made) continue;
    EXPECT_EQ(r.pixelHeight, 24);
    EXPECT_EQ(r.weight, c.weight) << c.type;
    EXPECT_EQ(r.italic, c.italic) << c.type;
    EXPECT_EQ(r.fixedPitch, c.fixed) << c.type;
    EXPECT_EQ(r.serif, c.serif) << c.type;
    if (c.face) {
      EXPECT_STREQ(face, c.face) << c.type;
    }
  }
}

// One outline of chosen metrics for every character.
struct Outline {
  platform::GlyphMetrics m;
  int32_t ascent;
  uint32_t deliveredRows;  // rows actually returned
  uint8_t level;
};
Outline g_Outline;

const GlyphSource kShapes = {
    [](const platform::FontRequest&) { return reinterpret_cast<platform::FontFace*>(&g_Outline); },
    [](platform::FontFace*) {},
    [](platform::FontFace*, platform::FontMetrics* out) {
      out->ascent = g_Outline.ascent;
      return true;
    },
    [](platform::FontFace*, char32_t, platform::GlyphMetrics* m, uint8_t* buffer, size_t n) -> uint32_t {
      *m = g_Outline.m;
      const uint32_t rowBytes = platform::GreyRowBytes(g_Outline.m.blackBoxX);
      const uint32_t bytes = rowBytes * g_Outline.deliveredRows;
      if (buffer && n >= bytes) {
        // Each row holds its row number + 1 times the level, so tests can
        // see which rows and columns were kept.
        for (uint32_t y = 0; y < g_Outline.deliveredRows; ++y) {
          for (uint32_t x = 0; x < rowBytes; ++x) {
            buffer[y * rowBytes + x] = static_cast<uint8_t>(x < g_Outline.m.blackBoxX ? (y < 15 ? y + 1 : 15) : 0);
          }
        }
      }
      return bytes;
    },
};

class Rasterise : public ::testing::Test {
 protected:
  void SetUp() override {
    UseGlyphSource(&kShapes);
    font_ = CreateGameFont(1, 8);
    dc_ = CreateGlyphContext();
    SelectGlyphFont(dc_, font_);
  }
  void TearDown() override {
    DeleteGlyphContext(dc_);
    DeleteGameFont(font_);
    UseGlyphSource(nullptr);
  }
  // A new font each time: the ascent is read when a font is made.
  std::vector<uint8_t> Cell(int w, int h) {
    ClearGlyphCache();
    DeleteGameFont(font_);
    font_ = CreateGameFont(1, 8);
    SelectGlyphFont(dc_, font_);
    std::vector<uint8_t> cell(static_cast<size_t>(w * h), 0xEE);
    RasterizeGlyph(0, h, w, 'A', cell.data(), dc_);
    return cell;
  }
  GameFont* font_ = nullptr;
  GlyphContext* dc_ = nullptr;
};

TEST_F(Rasterise, ClipsTheOutlineIntoTheCell) {
  struct Case {
    const char* what;
    Outline o;
    int w, h;
    std::vector<uint8_t> cell;  // levels x 4, 255 for 64
  };
  const Case cases[] = {
      // 2 x 2 box at (1, ascent 4 - origin 3 = 1).
      {"inside", {{2, 2, 1, 3, 3}, 4, 2, 0}, 4, 4, {0, 0, 0, 0, 0, 4, 4, 0, 0, 8, 8, 0, 0, 0, 0, 0}},
      // Taller than the cell: the top rows stay.
      {"too tall", {{1, 6, 0, 4, 1}, 4, 6, 0}, 2, 3, {4, 0, 8, 0, 12, 0}},
      // Origin left of the cell: the columns left of it are dropped.
      {"negative left", {{3, 1, -1, 4, 2}, 4, 1, 0}, 3, 1, {4, 4, 0}},
      // Past the right edge: moved in.
      {"past the right", {{2, 1, 2, 4, 2}, 4, 1, 0}, 3, 1, {0, 4, 4}},
      // Fewer rows delivered than the black box: the bitmap sits lower.
      {"short rows", {{1, 3, 0, 4, 1}, 4, 2, 0}, 1, 4, {0, 4, 8, 0}},
      {"no outline", {{0, 0, 0, 0, 0}, 4, 0, 0}, 2, 2, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    g_Outline = c.o;
    EXPECT_EQ(Cell(c.w, c.h), c.cell) << c.what;
  }
}

TEST_F(Rasterise, SixtyFourGreyLevelsMapToFullCoverage) {
  struct Case {
    uint8_t level, coverage;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 4}, Case{63, 252}, Case{64, 255}}) {
    static uint8_t s_Level;
    s_Level = c.level;
    GlyphSource levels = kShapes;
    levels.glyphGrey8 = [](platform::FontFace*, char32_t, platform::GlyphMetrics* m, uint8_t* buffer,
                           size_t n) -> uint32_t {
      *m = platform::GlyphMetrics{1, 1, 0, 1, 1};
      if (buffer && n >= 4) buffer[0] = s_Level;
      return 4;
    };
    UseGlyphSource(&levels);
    uint8_t cell = 0xEE;
    RasterizeGlyph(0, 1, 1, 'A', &cell, dc_);
    EXPECT_EQ(cell, c.coverage) << int(c.level);
    UseGlyphSource(&kShapes);
  }
}

// A real CJK font as the setup script installs them: GB2312 text rasterises
// into the 65 grey levels, inside the cell.
TEST(RealFont, Gb2312TextRasterisesIntoGreyLevels) {
  UseGlyphSource(nullptr);
  GameFont* font = CreateGameFont(5, 32);
  ASSERT_NE(font, nullptr) << "no CJK font installed";
  ASSERT_GT(font->ascent, 20);
  GlyphContext* dc = CreateGlyphContext();
  SelectGlyphFont(dc, font);
  std::set<int> allowed;
  for (int v = 0; v < 64; ++v) allowed.insert(v * 4);
  allowed.insert(255);
  // "中文字体": D6 D0, CE C4, D7 D6, CC E5.
  const uint16_t codes[] = {0xD0D6, 0xC4CE, 0xD6D7, 0xE5CC};
  for (uint16_t code : codes) {
    std::vector<uint8_t> cell(32 * 32, 0xEE);
    RasterizeGlyph(1, 32, 32, code, cell.data(), dc);
    int full = 0, partial = 0;
    for (uint8_t v : cell) {
      EXPECT_TRUE(allowed.count(v)) << std::hex << code << ": " << int(v);
      full += v == 255;
      partial += v != 0 && v != 255;
    }
    EXPECT_GT(full, 30) << std::hex << code;
    EXPECT_GT(partial, 10) << std::hex << code;
  }
  // "中" is symmetric about its vertical stroke: ink on both halves.
  std::vector<uint8_t> zhong(32 * 32);
  RasterizeGlyph(1, 32, 32, 0xD0D6, zhong.data(), dc);
  int left = 0, right = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 16; ++x) left += zhong[y * 32 + x] != 0;
    for (int x = 16; x < 32; ++x) right += zhong[y * 32 + x] != 0;
  }
  EXPECT_GT(left, 20);
  EXPECT_GT(right, 20);
  // A space and a single byte outside ASCII are blank.
  for (uint16_t code : {uint16_t{' '}, uint16_t{0x85}}) {
    std::vector<uint8_t> cell(16 * 32, 0xEE);
    RasterizeGlyph(0, 32, 16, code, cell.data(), dc);
    for (uint8_t v : cell) ASSERT_EQ(v, 0) << code;
  }
  DeleteGlyphContext(dc);
  DeleteGameFont(font);
}

TEST(RealFont, TwoThreadsRasteriseTheSameGlyphs) {
  UseGlyphSource(nullptr);
  GameFont* font = CreateGameFont(1, 24);
  ASSERT_NE(font, nullptr);
  GlyphContext* dc = CreateGlyphContext();
  SelectGlyphFont(dc, font);
  auto run = [&](std::vector<uint8_t>* out) {
    std::vector<uint8_t> cell(24 * 24);
    for (int i = 0; i < 200; ++i) {
      const uint16_t code = static_cast<uint16_t>(0xA1B0 + (i % 90) * 0x100);
      if (i % 50 == 0) ClearGlyphCache();
      RasterizeGlyph(1, 24, 24, code, cell.data(), dc);
      out->insert(out->end(), cell.begin(), cell.end());
    }
  };
  std::vector<uint8_t> a, b;
  std::thread t(run, &a);
  run(&b);
  t.join();
  EXPECT_EQ(a, b);
  DeleteGlyphContext(dc);
  DeleteGameFont(font);
}

}  // namespace

namespace {

// The fixed-pitch faces (gothic and mincho) through the installed fonts:
// every half-width letter lies whole inside its half cell, so none is cut
// or pushed out of its line.
TEST(RealFont, FixedPitchFacesKeepEveryLetterInsideItsHalfCell) {
  UseGlyphSource(nullptr);
  for (int32_t type : {1, 3}) {
    for (int32_t size : {16, 24, 28, 32}) {
      GameFont* font = CreateGameFont(type, size);
      ASSERT_NE(font, nullptr) << type;
      const int32_t cell = (size + 1) / 2;
      for (char32_t ch = 0x21; ch < 0x7F; ++ch) {
        platform::GlyphMetrics m;
        if (platform::GetGlyphGrey8(font->face, ch, &m, nullptr, 0) == 0) continue;
        EXPECT_GE(m.originX, 0) << "type " << type << " size " << size << " '" << static_cast<char>(ch) << "'";
        EXPECT_LE(m.originX + static_cast<int32_t>(m.blackBoxX), cell)
            << "type " << type << " size " << size << " '" << static_cast<char>(ch) << "'";
        // Letters and digits stand in their line, descenders too, give or
        // take the pixel that hinting moves an edge by (some signs reach past
        // the em box in every font).
        const bool alnum = (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
        if (!alnum) continue;
        const int32_t top = font->ascent - m.originY;
        EXPECT_GE(top, -1) << "type " << type << " size " << size << " '" << static_cast<char>(ch) << "'";
        EXPECT_LE(top + static_cast<int32_t>(m.blackBoxY), size + 1)
            << "type " << type << " size " << size << " '" << static_cast<char>(ch) << "'";
      }
      DeleteGameFont(font);
    }
  }
}

std::vector<uint8_t> Cell(int32_t type, uint16_t code, int32_t width, int32_t height) {
  GameFont* font = CreateGameFont(type, height);
  EXPECT_NE(font, nullptr) << type;
  GlyphContext* dc = CreateGlyphContext();
  SelectGlyphFont(dc, font);
  std::vector<uint8_t> cell(static_cast<size_t>(width * height), 0);
  RasterizeGlyph(code > 0xFF ? 1 : 0, height, width, code, cell.data(), dc);
  DeleteGlyphContext(dc);
  DeleteGameFont(font);
  return cell;
}

int Ink(const std::vector<uint8_t>& cell) {
  int n = 0;
  for (uint8_t v : cell) n += v != 0;
  return n;
}

// Bit 17 slants the glyph, whether or not the face has an italic of its own.
TEST(RealFont, TheItalicBitSlantsTheGlyph) {
  UseGlyphSource(nullptr);
  ClearGlyphCache();
  for (int32_t face : {1, 2, 3, 5}) {
    const std::vector<uint8_t> upright = Cell(face, 'I', 16, 32);
    const std::vector<uint8_t> italic = Cell(face | 0x20000, 'I', 16, 32);
    EXPECT_GT(Ink(italic), 20) << face;
    EXPECT_NE(upright, italic) << face;
    // "中" (D6 D0) slants as well.
    EXPECT_NE(Cell(face, 0xD0D6, 32, 32), Cell(face | 0x20000, 0xD0D6, 32, 32)) << face;
  }
}

// A face number outside 1-6 draws with the default face, not blank.
TEST(RealFont, AFaceOutsideTheTableDrawsWithTheDefaultFace) {
  UseGlyphSource(nullptr);
  ClearGlyphCache();
  for (int32_t type : {0, 7, 0x10000}) {
    EXPECT_GT(Ink(Cell(type, 'A', 16, 32)), 20) << type;
    EXPECT_GT(Ink(Cell(type, 0xD0D6, 32, 32)), 40) << type;
  }
}

}  // namespace

namespace {

// Every face draws each letter of a line whole inside its half-width cell,
// at the sizes games use: a letter wider than the cell loses its right-hand
// columns ("Qp|Wi" reads "Cp|Vi", "mmm" reads "nnn"). Drawn into a cell as
// wide as the em, a letter's ink stays left of the half cell's edge, and
// drawn into the half cell it is that same picture; no two letters look alike.
TEST(RealFont, EveryFaceDrawsEachLetterWholeInItsHalfCell) {
  UseGlyphSource(nullptr);
  ClearGlyphCache();
  const std::string line = "Qp|Wi mmm www MWQ@%";
  std::string letters;
  for (char c : line) {
    if (c != ' ' && letters.find(c) == std::string::npos) letters += c;
  }
  // The six faces, and two in bold as bit 16 asks (faces 5 and 6 are bold).
  for (int32_t type : {1, 2, 3, 4, 5, 6, 0x10001, 0x10004}) {
    for (int32_t size : {24, 32, 48}) {
      GameFont* font = CreateGameFont(type, size);
      ASSERT_NE(font, nullptr) << type;
      GlyphContext* dc = CreateGlyphContext();
      SelectGlyphFont(dc, font);
      const int32_t cell = (size + 1) / 2;
      std::vector<std::vector<uint8_t>> drawn;
      for (char c : letters) {
        const std::string what = "font type " + std::to_string(type) + " at " + std::to_string(size) + " '" + c + "'";
        std::vector<uint8_t> wide(static_cast<size_t>(size * size), 0);
        RasterizeGlyph(0, size, size, static_cast<uint8_t>(c), wide.data(), dc);
        std::vector<uint8_t> half(static_cast<size_t>(cell * size), 0);
        RasterizeGlyph(0, size, cell, static_cast<uint8_t>(c), half.data(), dc);
        int outside = 0;
        std::vector<uint8_t> cropped(half.size(), 0);
        for (int32_t y = 0; y < size; ++y) {
          for (int32_t x = 0; x < size; ++x) {
            const uint8_t v = wide[static_cast<size_t>(y * size + x)];
            if (x >= cell) {
              outside += v != 0;
            } else {
              cropped[static_cast<size_t>(y * cell + x)] = v;
            }
          }
        }
        EXPECT_EQ(outside, 0) << what << ": ink right of the half cell";
        EXPECT_EQ(half, cropped) << what << ": cut or moved in its cell";
        EXPECT_GT(Ink(half), size / 4) << what;
        drawn.push_back(half);
      }
      for (size_t i = 0; i < drawn.size(); ++i) {
        for (size_t j = i + 1; j < drawn.size(); ++j) {
          EXPECT_NE(drawn[i], drawn[j]) << "font type " << type << " at " << size << ": '" << letters[i] << "' and '"
                                        << letters[j] << "'";
        }
      }
      DeleteGlyphContext(dc);
      DeleteGameFont(font);
    }
  }
}

}  // namespace
