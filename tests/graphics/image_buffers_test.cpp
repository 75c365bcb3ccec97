// Image buffers on the calling thread: creation and lookup, copies between
// buffers, blends by kind and mode, text layout and the thumbnail file.
#include "graphics/image_buffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/font_data_files.h"
#include "core/byte_io.h"
#include "graphics/graphic_def_cache.h"
#include "graphics/graphic_pool.h"
#include "graphics/graphics_state.h"
#include "graphics/software_blend.h"
#include "platform/files.h"
#include "support/fake_glyph_source.h"
#include "support/font_data_writer.h"
#include "support/game_data_fixture.h"
#include "support/image_writers.h"

namespace {

// A raw, unlisted w x h buffer of one colour at (x, y).
ImageBuffer* Raw(int w, int h, uint32_t argb, int x = 0, int y = 0, int32_t key = 0) {
  // A null object gives a plain block of w x h pixels, row after row with no border, so one fill
  // covers it. With the default key of 0 the buffer is on no list, and the test has to pass it to
  // Keep.
  ImageBuffer* b = CreateImageBufferFromObject(nullptr, x, y, w, h, key);
  EXPECT_NE(b, nullptr);
  if (b) std::fill(b->pixels, b->pixels + static_cast<size_t>(w) * h, argb);
  return b;
}

// Steps by the buffer's width, which holds for Raw buffers only. A buffer loaded from a file keeps
// its image's border, so tests index that one through image->stride instead.
uint32_t At(const ImageBuffer* b, int x, int y) { return b->pixels[static_cast<size_t>(y) * b->width + x]; }

// Sets up graphics state, then the pool, then the buffer list for each test, and owns the buffers
// given to Keep. Teardown frees those buffers before it shuts the pool down, because file buffers
// hold pooled pixels.
class ImageBuffers : public testing_support::GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    ResetGraphicsState();
    InitGraphicPool();
    InitImageBuffers();
  }
  void TearDown() override {
    for (ImageBuffer* b : own_) FreeImageBuffer(b);
    ResetGraphicsState();
    ShutdownGraphicPool();
    GameDataTest::TearDown();
  }
  // Records the buffer before the caller has tested it, so a null result goes on the list too and
  // reaches FreeImageBuffer at teardown. A buffer that the test frees itself must not be kept, or
  // it would be freed twice.
  ImageBuffer* Keep(ImageBuffer* b) {
    own_.push_back(b);
    return b;
  }
  std::vector<ImageBuffer*> own_;
};

TEST_F(ImageBuffers, KeyedBuffersAreFoundOldestFirstAndKeyZeroIsNeverListed) {
  // The two buffers with key 7 are not kept: the first is freed by hand below and the second goes
  // with FreeAllImageBuffers.
  ImageBuffer* first = Raw(2, 2, 0, 0, 0, 7);
  ImageBuffer* second = Raw(2, 2, 0, 0, 0, 7);
  ImageBuffer* unlisted = Keep(Raw(2, 2, 0, 0, 0, 0));
  EXPECT_EQ(FindImageBuffer(7), first);
  EXPECT_EQ(FindImageBuffer(0), nullptr);
  EXPECT_NE(unlisted, nullptr);
  FreeImageBuffer(first);
  EXPECT_EQ(FindImageBuffer(7), second);
  FreeAllImageBuffers();
  EXPECT_EQ(FindImageBuffer(7), nullptr);
  EXPECT_EQ(g_ImageBufferHead, nullptr);
  EXPECT_EQ(g_ImageBufferTail, nullptr);
}

TEST_F(ImageBuffers, RawBuffersRefuseSizesTheyCannotHold) {
  // Each pair breaks a different rule. With a height of 1 the fourth one has a small area, so the
  // limit on a side has to refuse it. In the last, 2^30 x 2^30 is 2^60, whose low 32 bits are 0,
  // so a 32-bit product would pass as an empty size.
  const int32_t sizes[][2] = {{0, 4}, {4, 0}, {-1, 4}, {kMaxImageBufferSide + 1, 1}, {0x40000000, 0x40000000}};
  for (const auto& s : sizes) {
    EXPECT_EQ(CreateImageBufferFromObject(nullptr, 0, 0, s[0], s[1], 3), nullptr) << s[0] << "x" << s[1];
  }
  // A refused creation must leave nothing behind under its key.
  EXPECT_EQ(FindImageBuffer(3), nullptr);
}

TEST_F(ImageBuffers, FileBuffersTakeTheFirstExtensionThatLoadsAndTheirDefinition) {
  const std::vector<uint32_t> px(6 * 4, 0xFF102030);
  game_.WriteFile("graph/pic.tga", testing_support::BuildTga(px, 6, 4, 32));
  // The definition cuts a strip out of the 6 x 4 picture: filepos gives source x 1, source y 2,
  // width 3 and height 1, which is columns 1 to 3 of row 2. It also replaces the alpha of 255 and
  // the position.
  game_.WriteText("graph/cut.def", "src = pic.tga\r\nfilepos = 1,2,3,1\r\nalpha = 90\r\nxpos = 5\r\nypos = 6\r\n");
  ImageBuffer* plain = Keep(CreateImageBufferFromFile("pic", 0));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->kind, kImageBufferPooled);
  EXPECT_EQ(plain->width, 6);
  EXPECT_EQ(plain->height, 4);
  EXPECT_EQ(plain->alpha, 255);
  // The pooled pixels keep the image's border: the interior starts at (1, 1).
  EXPECT_EQ(plain->pixels[plain->image->stride + 1], 0xFF102030u);
  ImageBuffer* cut = Keep(CreateImageBufferFromFile("cut", 0));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ((std::vector<int32_t>{cut->sourceX, cut->sourceY, cut->width, cut->height, cut->alpha, cut->x, cut->y}),
            (std::vector<int32_t>{1, 2, 3, 1, 90, 5, 6}));
  EXPECT_EQ(CreateImageBufferFromFile("missing", 4), nullptr);
  // No name is no file, not the picture named by an extension alone.
  game_.WriteFile("graph/.tga", testing_support::BuildTga(px, 6, 4, 32));
  EXPECT_EQ(CreateImageBufferFromFile("", 4), nullptr);
  EXPECT_EQ(CreateImageBufferFromFile(nullptr, 4), nullptr);
  // None of the three failed loads may have listed a buffer under key 4.
  EXPECT_EQ(FindImageBuffer(4), nullptr);
}

TEST_F(ImageBuffers, FileBuffersOwnTheirPixels) {
  const std::vector<uint32_t> px(4 * 4, 0xFF808080);
  game_.WriteFile("graph/pic.epa", testing_support::EpaFromPixels(px, 4, 4));
  ImageBuffer* a = Keep(CreateImageBufferFromFile("pic.epa", 1));
  ImageBuffer* b = Keep(CreateImageBufferFromFile("pic.epa", 2));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Loading one file twice has to give two blocks of pixels. If they were shared, the red dot
  // copied into the first buffer would show in the second as well.
  EXPECT_NE(a->pixels, b->pixels);
  ImageBuffer* dot = Keep(Raw(1, 1, 0xFFFF0000));
  CopyImageBufferPixels(a, dot, 0);
  // The dot at (0, 0) lands at stride + 1, so copy positions count from the picture's interior and
  // not from the corner of its border.
  EXPECT_EQ(a->pixels[a->image->stride + 1], 0xFFFF0000u);
  EXPECT_EQ(b->pixels[b->image->stride + 1], 0xFF808080u);
}

TEST_F(ImageBuffers, CopyModesChangeTheirChannelsOnly) {
  struct Case {
    int32_t mode;
    // Target and source differ in all four bytes, so the result shows where each byte came from.
    // Mode 0 takes the whole pixel, mode 1 the colour with the target's alpha, mode 2 the alpha
    // alone, and mode 3 leaves the target as it was.
    uint32_t expected;
  } cases[] = {{0, 0x11223344}, {1, 0xAA223344}, {2, 0x11BBCCDD}, {3, 0xAABBCCDD}};
  for (const Case& c : cases) {
    ImageBuffer* target = Keep(Raw(2, 2, 0xAABBCCDD));
    ImageBuffer* source = Keep(Raw(2, 2, 0x11223344));
    CopyImageBufferPixels(target, source, c.mode);
    EXPECT_EQ(At(target, 1, 1), c.expected) << "mode " << c.mode;
  }
}

TEST_F(ImageBuffers, CopiesAreClippedAtEveryEdge) {
  struct Case {
    int x, y;
    // Count of target pixels written by a 3 x 3 source in a 4 x 4 target. At (2, 2) two columns
    // and two rows fit, giving 4; at (-1, -2) two columns and one row remain, giving 2.
    int changed;
    int firstX, firstY;  // the target pixel the source's (0, 0) or its first kept pixel lands on
  } cases[] = {{0, 0, 9, 0, 0}, {2, 2, 4, 2, 2}, {-1, -2, 2, 0, 0}, {4, 0, 0, -1, -1}, {0, -3, 0, -1, -1}};
  for (const Case& c : cases) {
    ImageBuffer* target = Keep(Raw(4, 4, 0));
    ImageBuffer* source = Keep(Raw(3, 3, 0xFFFFFFFF, c.x, c.y));
    source->pixels[0] = 0xFF000001;
    CopyImageBufferPixels(target, source, 0);
    int changed = 0;
    for (int i = 0; i < 16; ++i) changed += target->pixels[i] != 0;
    EXPECT_EQ(changed, c.changed) << c.x << "," << c.y;
    // The marker sits in the source's own (0, 0), so it can be looked for only when that pixel is
    // not clipped. At (-1, -2) pixels do land in the target, but the marker is not among them.
    if (c.firstX >= 0 && c.x >= 0 && c.y >= 0) {
      EXPECT_EQ(At(target, c.firstX, c.firstY), 0xFF000001u);
    }
  }
}

TEST_F(ImageBuffers, BlendKindsFollowTheirArithmetic) {
  struct Case {
    int kind;
    // Source, target and strength of one channel. Strengths scale by a product shifted right by 8,
    // so even full strength loses a little: for kind 0 at strength 255, 200 x 255 >> 8 is 199, and
    // at strength 0 the target's 100 becomes 99. Kind 5 adds and stops at 255; kind 6 subtracts
    // and stops at 0.
    uint32_t s, d, a, expected;
  } cases[] = {
      {0, 200, 100, 0, 99},    {0, 200, 100, 255, 199}, {1, 0, 200, 255, 0},   {2, 255, 0, 255, 255},
      {3, 128, 100, 255, 200}, {3, 255, 100, 255, 255}, {4, 0, 100, 255, 154}, {5, 200, 100, 255, 255},
      {5, 10, 100, 255, 109},  {6, 200, 100, 255, 0},   {6, 10, 100, 255, 91},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlendKindChannel(c.kind, c.s, c.d, c.a), c.expected) << "kind " << c.kind << " s " << c.s;
  }
  const struct {
    // A kind from 0 to 7 may be stored bare or added to 0x13010000, and both forms give the same
    // number. Any other word tried here, 8 and -1 included, must give -1 and not a kind cut out of
    // its low bits.
    int32_t word;
    int kind;
  } words[] = {{0, 0}, {6, 6}, {7, 7}, {0x13010003, 3}, {0x13010007, 7}, {8, -1}, {0x13010008, -1}, {-1, -1}};
  // Kind 7 draws as kind 5.
  for (const auto& w : words) EXPECT_EQ(SoftBlendKindOf(static_cast<uint32_t>(w.word)), w.kind) << std::hex << w.word;
  EXPECT_EQ(BlendKindChannel(7, 10, 100, 255), BlendKindChannel(5, 10, 100, 255));
}

TEST_F(ImageBuffers, BlendsUseTheSourceRectangleAlphaAndKind) {
  ImageBuffer* target = Keep(Raw(4, 4, 0xFF000000));
  ImageBuffer* source = Keep(Raw(3, 3, 0xFF0000C8, 2, 2));
  source->pixels[4] = 0xFF00C800;         // (1, 1): the used rectangle's first pixel
  source->sourceX = source->sourceY = 1;  // the used rectangle runs to the block's edge: 2 x 2
  source->blendKind = 0x13010005;
  BlendImageBuffer(target, source);
  // Added with a strength of 255 x 255 >> 8 = 254: 200 x 254 >> 8.
  EXPECT_EQ(At(target, 2, 2), 0xFF00C600u);
  EXPECT_EQ(At(target, 3, 3), 0xFF0000C6u);
  // The first used pixel is drawn at the source's own position, (2, 2). It is not moved back by
  // the source offset, so (1, 1) stays black.
  EXPECT_EQ(At(target, 1, 1), 0xFF000000u);
  // An unknown kind blends nothing; neither does a strength of 0 or less.
  source->blendKind = 9;
  ImageBuffer* unknown = Keep(Raw(4, 4, 0xFF000000));
  BlendImageBuffer(unknown, source);
  EXPECT_EQ(At(unknown, 2, 2), 0xFF000000u);
  source->blendKind = 0;
  // Both blend calls draw into the same target, so a pixel written by either one fails the check.
  // A strength of -5 must not turn into a large unsigned one.
  for (int32_t alpha : {0, -5}) {
    ImageBuffer* t = Keep(Raw(4, 4, 0xFF000000));
    source->alpha = alpha;
    BlendImageBuffer(t, source);
    BlendImageBufferMode(t, source, 5);
    EXPECT_EQ(At(t, 2, 2), 0xFF000000u) << alpha;
  }
  source->alpha = 255;
  source->x = -1;  // off the left edge: only the column that lands inside is written
  ImageBuffer* t = Keep(Raw(4, 4, 0xFF000000));
  // The used rectangle is two columns wide and starts at -1. Its first column is dropped and its
  // second lands in column 0, so column 1 must stay black.
  BlendImageBufferMode(t, source, 5);
  EXPECT_NE(At(t, 0, 2), 0xFF000000u);
  EXPECT_EQ(At(t, 1, 2), 0xFF000000u);
}

// Text drawn with the fake glyphs: every character a solid block.
class ImageBufferText : public ImageBuffers {
 protected:
  void SetUp() override {
    ImageBuffers::SetUp();
    fakeglyphs::Install();
  }
  // Undoes the setup in reverse: the font files and the fake glyphs go first, then the buffers,
  // the pool and the state they stand on.
  void TearDown() override {
    FreeFontDataFiles();
    fakeglyphs::Uninstall();
    ImageBuffers::TearDown();
  }
  // Draws on a fresh, blank 64 x 16 buffer and returns all of it, whatever width and height the
  // text is held to. Comparing two results therefore also shows pixels drawn outside the text's
  // own area.
  std::vector<uint32_t> Draw(const char* text, int x = 0, int width = 64, int height = 16, int advance = 16) {
    ImageBuffer* b = Keep(Raw(64, 16, 0));
    DrawTextToImageBuffer(b, text, x, 0, width, height, advance, 8, 8, 1, 0xFFFFFF);
    return std::vector<uint32_t>(b->pixels, b->pixels + 64 * 16);
  }
  static int Covered(const std::vector<uint32_t>& px) {
    int n = 0;
    for (uint32_t p : px) n += p != 0;
    return n;
  }
};

TEST_F(ImageBufferText, SingleByteCharactersAdvanceByHalfTheAdvanceRoundedDown) {
  // After a space of advance 15 the next character stands at 7.
  EXPECT_EQ(Draw(" A", 0, 64, 16, 15), Draw("A", 7, 64, 16, 15));
  // Without this check, two blank pictures would satisfy the comparisons in these tests.
  EXPECT_GT(Covered(Draw("A")), 0);
}

TEST_F(ImageBufferText, EscapesAreSkippedAndRubyReadingsAreNotDrawn) {
  const std::vector<uint32_t> plain = Draw("AB");
  // Each text must look exactly like AB, so an escape takes no room and \F3 swallows its digit
  // too. In the last one the part before the bar is drawn, and the reading up to the closing brace
  // is not.
  const char* same[] = {"\\nAB", "A\\cB", "\\F3AB", "A\\rB\\R", "\\{AB|xyz}"};
  for (const char* text : same) EXPECT_EQ(Draw(text), plain) << text;
  // A reading whose group never closes ends the text.
  EXPECT_EQ(Draw("\\{A|xy"), Draw("A"));
  // A lone zero byte ends the text.
  EXPECT_EQ(Draw("A\0B"), Draw("A"));
}

TEST_F(ImageBufferText, TextWrapsAtTheRightEdgeAndStopsAtTheBottom) {
  ImageBuffer* b = Keep(Raw(64, 16, 0));
  // Width 20 holds one 16-wide cell a line; height 16 holds two 8-row lines.
  DrawTextToImageBuffer(b, "\xB0\xA1\xB0\xA1\xB0\xA1", 0, 0, 20, 16, 16, 8, 8, 1, 0xFFFFFF);
  // The first character fills a cell from row 0 and the second one from row 8. The third would
  // start at row 16, below the area.
  EXPECT_NE(At(b, 3, 3), 0u);
  EXPECT_NE(At(b, 3, 11), 0u);
  // Column 19 lies within the width of 20 but stays empty. A second cell on the line would start
  // at column 16 and cover it.
  EXPECT_EQ(At(b, 19, 3), 0u);
  EXPECT_EQ(At(b, 19, 11), 0u);
}

TEST_F(ImageBufferText, SpecialGlyphElevenIsOneGlyphNearTheRightEdge) {
  auto file = [](int32_t number, const std::vector<uint8_t>& bytes) {
    CFontDataFile* node = new CFontDataFile;
    node->number = number;
    node->image = bytes;
    ByteReader r(node->image);
    EXPECT_TRUE(ParseFontDataFile(r, node));
    return node;
  };
  // Every glyph gets a flat coverage of its own. On a blank buffer that value becomes the alpha,
  // so one pixel is enough to tell which glyph was drawn there.
  AppendFontDataFile(file(1, fontdata::Build(8, {{0xFF64, 10}, {0xFF65, 20}, {0xFF66, 30}, {0xFF05, 40}})));
  auto alphaAt = [](const std::vector<uint32_t>& px, int x) { return px[static_cast<size_t>(2) * 64 + x] >> 24; };
  const std::vector<uint32_t> room = Draw("\\G11", 0, 64);
  // With room to spare, \G11 draws two glyphs, 0xFF64 at column 0 and 0xFF66 one advance further
  // on at column 16.
  EXPECT_EQ(alphaAt(room, 2), 10u);
  EXPECT_EQ(alphaAt(room, 18), 30u);
  // Advance 16 + size 8 no longer fits in a width of 20: the single glyph.
  const std::vector<uint32_t> edge = Draw("\\G11", 0, 20);
  EXPECT_EQ(alphaAt(edge, 2), 20u);
  EXPECT_EQ(alphaAt(edge, 18), 0u);
  EXPECT_EQ(alphaAt(Draw("\\g5"), 2), 40u);
}

TEST_F(ImageBuffers, GlyphsBlendTheirColourByCoverageAndStayInsideTheBuffer) {
  ImageBuffer* b = Keep(Raw(4, 4, 0xFF000000));
  auto file = [](const std::vector<uint8_t>& bytes) {
    CFontDataFile* node = new CFontDataFile;
    node->number = 1;
    node->image = bytes;
    ByteReader r(node->image);
    EXPECT_TRUE(ParseFontDataFile(r, node));
    return node;
  };
  AppendFontDataFile(file(fontdata::Build(8, {{0xFF01, 128}})));
  AppendFontDataFile(file(fontdata::Build(1, {{0xFF01, 128}})));
  // Clipping at the top left: 8 pixels from -6 reach column and row 1, so only a 2 x 2 corner is
  // drawn. The next glyph starts at (2, 2) and keeps just its first 2 x 2 pixels.
  DrawGlyphToImageBuffer(b, -6, -6, 0xFF01, 0xFFFFFF, nullptr, 8, 1);
  DrawGlyphToImageBuffer(b, 2, 2, 0xFF01, 0xFFFFFF, nullptr, 8, 1);
  DrawGlyphToImageBuffer(b, 3, 0, 0xFF01, 0xFFFFFF, nullptr, 1, 1);  // the smallest size, one pixel
  // 255 x 127 >> 8 + 128 x 255 >> 8, alpha = the coverage.
  EXPECT_EQ(At(b, 1, 1), 0x807F7F7Fu);
  EXPECT_EQ(At(b, 3, 3), 0x807F7F7Fu);
  EXPECT_EQ(At(b, 3, 0), 0x807F7F7Fu);
  EXPECT_EQ(At(b, 2, 0), 0xFF000000u);
  EXPECT_EQ(At(b, 3, 1), 0xFF000000u);
  // The teardown of this fixture does not release font files, as that of ImageBufferText does, so
  // the test has to do it.
  FreeFontDataFiles();
}

// Returns the whole file, or no bytes if it cannot be opened; the callers' size checks then fail
// before any index is used.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  platform::FileHandle f = platform::OpenFileForRead(path);
  if (f == platform::kNoFile) return bytes;
  uint32_t size = 0, got = 0;
  platform::GetFileSize(f, &size);
  bytes.resize(size);
  platform::ReadFile(f, bytes.data(), size, &got);
  platform::CloseFile(f);
  return bytes;
}

TEST_F(ImageBuffers, ThumbnailWritesCreateAZeroPictureThenPlaceTheBuffer) {
  const std::string path = Base("thumb001.gra");
  ImageBuffer* b = Keep(Raw(2, 2, 0xFF112233, 3, 1));
  ASSERT_TRUE(SaveImageBufferThumbnail(b, path.c_str(), 4, 3));
  std::vector<uint8_t> file = ReadAll(path);
  // A header of 16 bytes, then 4 bytes a pixel: the magic, a zero word, the width and the height,
  // followed by the rows from the top.
  ASSERT_EQ(file.size(), 16u + 4 * 3 * 4);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "THUM");
  EXPECT_EQ((std::vector<uint32_t>{LoadU32LE(&file[4]), LoadU32LE(&file[8]), LoadU32LE(&file[12])}),
            (std::vector<uint32_t>{0, 4, 3}));
  // Captures the vector by reference, so it reads whatever was loaded last. It assumes rows of 4
  // pixels, so the 2 x 2 files below are indexed by hand.
  auto pixel = [&file](int x, int y) { return LoadU32LE(&file[16 + (y * 4 + x) * 4]); };
  EXPECT_EQ(pixel(3, 1), 0xFF112233u);
  EXPECT_EQ(pixel(3, 2), 0xFF112233u);
  EXPECT_EQ(pixel(2, 1), 0u);  // clipped at the right edge, nothing spills into the next row
  EXPECT_EQ(pixel(0, 2), 0u);
  // A second write keeps what the first left.
  ImageBuffer* c = Keep(Raw(1, 1, 0xFF445566, 0, 0));
  ASSERT_TRUE(SaveImageBufferThumbnail(c, path.c_str(), 4, 3));
  file = ReadAll(path);
  EXPECT_EQ(pixel(0, 0), 0xFF445566u);
  EXPECT_EQ(pixel(3, 1), 0xFF112233u);
  // Another size makes the file anew.
  ASSERT_TRUE(SaveImageBufferThumbnail(c, path.c_str(), 2, 2));
  file = ReadAll(path);
  ASSERT_EQ(file.size(), 16u + 2 * 2 * 4);
  EXPECT_EQ(LoadU32LE(&file[16 + 4]), 0u);
  // A negative position cannot reach the header.
  ImageBuffer* d = Keep(Raw(2, 2, 0xFFFFFFFF, -1, -1));
  // Only the buffer's last pixel falls inside, at (0, 0). Without clipping, the write for (-1, -1)
  // would go to byte 16 + (-1 x 2 - 1) x 4 = 4, in the middle of the header.
  ASSERT_TRUE(SaveImageBufferThumbnail(d, path.c_str(), 2, 2));
  file = ReadAll(path);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "THUM");
  EXPECT_EQ(LoadU32LE(&file[16]), 0xFFFFFFFFu);
  EXPECT_EQ(LoadU32LE(&file[16 + 4]), 0u);
}

}  // namespace
