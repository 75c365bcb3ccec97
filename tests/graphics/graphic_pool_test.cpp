// The graphic pool without textures: sharing, sources, masks, recolouring,
// parts and clipped writes. A file deleted after the first load shows that a
// later load did not read it again.
#include "graphics/graphic_pool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/base_paths.h"
#include "base/data_warnings.h"
#include "base/graphic_def.h"
#include "graphics/image_border.h"
#include "graphics/pixel_effects.h"
#include "graphics/pixel_surfaces.h"
#include "support/image_writers.h"
#include "support/temp_game_folder.h"

namespace {

using testing_support::EpaFromPixels;

// Lets a unique_ptr hold a pixel buffer that has to go back through FreeImagePixels, so it is
// freed even when a failed ASSERT leaves the test early.
struct Freer {
  void operator()(void* p) const { FreeImagePixels(p); }
};

// The pool and the two folder paths are globals. Each test therefore gets its own temporary
// folder, and TearDown empties the pool, without which the InUse() counts would include entries
// left by an earlier test.
class GraphicPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The format adds the closing slash to both folder paths. snprintf cuts off a path too long
    // for the array instead of writing past its end.
    std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s/", folder_.Path().c_str());
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/save/", folder_.Path().c_str());
  }
  void TearDown() override { ReleaseAllGraphicPoolEntries(); }

  // A 3x2 picture whose pixels are all different.
  std::vector<uint32_t> Picture() const {
    return {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112};
  }
  // The name is relative to graph/, the same form the load calls take, so a test can use one
  // string for both.
  void WriteGraph(const char* name, const std::vector<uint32_t>& px, int w, int h) {
    folder_.WriteFile(std::string("graph/") + name, EpaFromPixels(px, w, h));
  }
  void Remove(const std::string& relative) { std::filesystem::remove(folder_.PathOf(relative)); }
  // Takes picture coordinates and steps over the one-pixel border where there is one. In a
  // bordered 3x2 picture the stride is 5, so (2, 1) is read at index 2 * 5 + 3 = 13. The stride
  // counts pixels, and x and y are not checked.
  static uint32_t At(const GraphicImage* e, int x, int y) {
    int b = (e->flags & kImageNoBorder) ? 0 : 1;
    return e->pixels[(y + b) * e->stride + x + b];
  }
  // Sums inUse over the whole table. It is a count of entries because the flag is 1 for a live
  // entry, however many holders share it.
  static int InUse() {
    int n = 0;
    for (const GraphicImage& e : g_GraphicPool) n += e.inUse;
    return n;
  }

  testing_support::TempGameFolder folder_;
};

TEST_F(GraphicPoolTest, ShareableLoadsShareOneEntry) {
  WriteGraph("a.epa", Picture(), 3, 2);
  ImageLoadResult loaded;
  GraphicImage* first = LoadGraphicImage(kImageShareable, "a.epa", {}, &loaded);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(loaded.key, first->pixels);
  EXPECT_EQ(loaded.width, 3);
  EXPECT_EQ(loaded.height, 2);
  EXPECT_EQ(loaded.bitsPerPixel, 32);
  // The border adds one pixel on each side: 3 + 2 columns and 2 + 2 rows.
  EXPECT_EQ(first->stride, 5);
  EXPECT_EQ(first->rows, 4);
  EXPECT_EQ(At(first, 2, 1), 0xFF101112u);
  // From here on only the pool can supply the picture, so a second load that succeeds did not
  // touch the disk.
  Remove("graph/a.epa");

  GraphicImage* second = LoadGraphicImage(kImageShareable, "a.epa", {}, &loaded);
  EXPECT_EQ(second, first);
  // refCount counts the holders beyond the first: 0 after the first load, 1 after the second. It
  // therefore takes two releases to free the entry, and the first one must leave it in use.
  EXPECT_EQ(first->refCount, 1);
  ReleaseGraphicImage(second);
  EXPECT_EQ(first->inUse, 1);
  ReleaseGraphicImage(first);
  EXPECT_EQ(InUse(), 0);
}

TEST_F(GraphicPoolTest, CachedEntriesServeAsPixelSource) {
  WriteGraph("a.epa", Picture(), 3, 2);
  GraphicImage* shared = LoadGraphicImage(kImageShareable, "a.epa");
  ASSERT_NE(shared, nullptr);
  Remove("graph/a.epa");
  struct Case {
    uint32_t flags;
    bool found;  // from the cached pixels, the file being gone
  } cases[] = {
      {0, true},                                 // not shareable: a copy
      {kImageNoBorder, true},                    // the interior cut out
      {kImageShareable | kImageNoBorder, true},  // another border kind: a new entry
      {kImageTransparentBorder, false},          // a transparent border cannot be made from it
      {kImageBorderInFile, false},
  };
  // The entries made here are not released between cases. They stay in the pool beside the shared
  // one until TearDown.
  for (const Case& c : cases) {
    GraphicImage* e = LoadGraphicImage(c.flags, "a.epa");
    ASSERT_EQ(e != nullptr, c.found) << std::hex << c.flags;
    if (!e) continue;
    EXPECT_NE(e, shared);
    // Without a border the stride is the bare width of 3. At() allows for the difference, so the
    // same loop compares both layouts.
    EXPECT_EQ(e->stride, (c.flags & kImageNoBorder) ? 3 : 5);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(At(e, x, y), At(shared, x, y));
  }
  // Serving as a pixel source does not count as holding the entry: the copies stand on their own
  // and the shared entry keeps its single holder.
  EXPECT_EQ(shared->refCount, 0);
}

TEST_F(GraphicPoolTest, GraNamesComeFromTheSaveFolderAndAreNeverShared) {
  folder_.WriteFile("save/thumb000.gra", testing_support::BuildThumb(Picture(), 3, 2));
  // An all-zero decoy of the same name. The first pixel read below tells which of the two folders
  // was used.
  folder_.WriteFile("graph/thumb000.gra", testing_support::BuildThumb({0, 0, 0, 0, 0, 0}, 3, 2));
  GraphicImage* a = LoadGraphicImage(kImageShareable, "thumb000.gra");
  GraphicImage* b = LoadGraphicImage(kImageShareable, "thumb000.gra");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->flags & kImageShareable, 0u);
  EXPECT_EQ(At(a, 0, 0), 0xFF010203u);
  // A name that would leave its folder is not read.
  EXPECT_EQ(LoadGraphicImage(0, "../save/thumb000.gra"), nullptr);
  EXPECT_EQ(LoadGraphicImage(0, "missing.epa"), nullptr);
  // Only the two thumbnails hold entries, so the refused loads above left nothing behind in the
  // pool.
  EXPECT_EQ(InUse(), 2);
}

TEST_F(GraphicPoolTest, ColourTypesAndParts) {
  WriteGraph("a.epa", {0xFF00FF00, 0xFFFFFFFF}, 2, 1);
  WriteGraph("part.epa", {0x80FF0000}, 1, 1);
  GraphicImage* plain = LoadGraphicImage(kImageShareable, "a.epa");
  GraphicImage* mono = LoadGraphicImage(kImageShareable, "a.epa", {.colourType = 1});
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(mono, nullptr);
  EXPECT_NE(plain, mono);  // colour type is part of the sharing key
  // Pure green turns into an even grey: 0x99 is 153, which is 0.6 of 255. Alpha is kept.
  EXPECT_EQ(At(mono, 0, 0), 0xFF999999u);
  // Index 0 is the border's corner, outside the picture. It has to match the recoloured pixel next
  // to it, or the old colour would show at the edge when the image is filtered.
  EXPECT_EQ(mono->pixels[0], 0xFF999999u);  // the border is treated too

  AnimSlotRecord part{};
  std::strcpy(part.fileName, "part.epa");
  // Seven values reach as far as the blend mode at index 6. The size of 0 by 0 stands for the
  // whole part, here one pixel, and copy mode puts it down with its own alpha of 0x80 instead of
  // mixing it with the white below.
  part.valueCount = 7;
  const int values[7] = {1, 0, 0, 0, 0, 0, kBlendCopy};  // x, y, source x, y, size, mode
  std::memcpy(part.values, values, sizeof values);
  GraphicImage* withPart = LoadGraphicImage(kImageShareable, "a.epa", {.partCount = 1, .parts = &part});
  ASSERT_NE(withPart, nullptr);
  EXPECT_NE(withPart, plain);
  EXPECT_EQ(withPart->flags & kImageShareable, 0u);  // parts make it private
  EXPECT_EQ(At(withPart, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(At(withPart, 1, 0), 0x80FF0000u);

  // Works from the pixels of an entry already in the pool. White comes out as the sepia tone
  // checked below, and the new entry keeps the name of its source.
  GraphicImage* sepia = CreateRecolouredImage(plain, nullptr, 2);
  ASSERT_NE(sepia, nullptr);
  EXPECT_EQ(At(sepia, 1, 0), 0xFFDCC3A4u);
  EXPECT_STREQ(sepia->name, "a.epa");
}

TEST_F(GraphicPoolTest, APartsValuesPastItsCountCountAsZero) {
  WriteGraph("a.epa", Picture(), 3, 2);
  WriteGraph("part.epa", {0x80FF0000, 0x4000FF00, 0xC00000FF, 0xFFFFFF00}, 2, 2);
  // A table row may hold stale values past the count it gives.
  AnimSlotRecord shortPart{};
  std::strcpy(shortPart.fileName, "part.epa");
  // Only x = 1 and y = 1 count. If the rest were read, the part would be taken from source (1, 1),
  // cut to one pixel and copied instead of blended.
  shortPart.valueCount = 2;
  const int stale[10] = {1, 1, 1, 1, 1, 1, kBlendCopy, 3, 3, 3};
  std::memcpy(shortPart.values, stale, sizeof stale);
  AnimSlotRecord fullPart = shortPart;
  // The same part with its zeros written out. Values 7 to 9 still hold the stale 3s, but they lie
  // past this count too.
  fullPart.valueCount = 7;
  const int given[7] = {1, 1, 0, 0, 0, 0, kBlendOver};
  std::memcpy(fullPart.values, given, sizeof given);
  GraphicImage* plain = LoadGraphicImage(0, "a.epa");
  GraphicImage* fromShort = LoadGraphicImage(0, "a.epa", {.partCount = 1, .parts = &shortPart});
  GraphicImage* fromFull = LoadGraphicImage(0, "a.epa", {.partCount = 1, .parts = &fullPart});
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(fromShort, nullptr);
  ASSERT_NE(fromFull, nullptr);
  // Without this check the comparison below would also pass if neither load had drawn its part.
  // Placed at (1, 1) in a 3x2 picture, only the top row of the 2x2 part fits.
  EXPECT_NE(At(fromFull, 1, 1), At(plain, 1, 1));  // the part is there
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(fromShort, x, y), At(fromFull, x, y)) << x << ", " << y;
}

TEST_F(GraphicPoolTest, WritesAreClippedAndSkipShareableImages) {
  std::vector<uint32_t> zero(4, 0xFF000000);
  GraphicImage* e = CreateImageFromPixels(0, zero.data(), nullptr, 2, 2, nullptr, nullptr, nullptr);
  // Without a display the tiles cannot be made: an image from pixels needs them.
  EXPECT_EQ(e, nullptr);

  WriteGraph("a.epa", zero, 2, 2);
  GraphicImage* shared = LoadGraphicImage(kImageShareable, "a.epa");
  GraphicImage* own = LoadGraphicImage(0, "a.epa");
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(own, nullptr);
  const std::vector<uint32_t> src = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // 3x3
  // A shareable image may have several holders, so the write is dropped and the pixel stays black.
  // The last argument is the source pitch in bytes: 3 pixels of 4 bytes.
  WritePixelsToImage(shared, 0, 0, 2, 2, src.data(), 0, 0, 12);
  EXPECT_EQ(At(shared, 0, 0), 0xFF000000u);

  // A 3x3 write at (-1, -1) lands only its bottom-right 2x2.
  WritePixelsToImage(own, -1, -1, 3, 3, src.data(), 0, 0, 12);
  // Clipping on the left and top moves the source start along with the target. Pixel (0, 0) takes
  // source (1, 1), which is 5, and pixel (1, 1) takes source (2, 2), which is 9.
  EXPECT_EQ(At(own, 0, 0), 5u);
  EXPECT_EQ(At(own, 1, 1), 9u);
  // A one-row write leaves the row below it as it was.
  WritePixelsToImage(own, 0, 0, 2, 1, src.data(), 0, 0, 12);
  EXPECT_EQ(At(own, 0, 0), 1u);
  EXPECT_EQ(At(own, 0, 1), 8u);
  EXPECT_EQ(At(own, 1, 1), 9u);
  // Far outside: nothing.
  WritePixelsToImage(own, 5, 0, 3, 3, src.data(), 0, 0, 12);
  // A null source clears to 0. The largest int as width and height must be cut to the 2x2 image
  // before any row is walked.
  WritePixelsToImage(own, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, nullptr, 0, 0, 0);  // clear, clipped
  EXPECT_EQ(At(own, 1, 1), 0u);
  // Copies and blends are clipped against both images.
  CopyImageRect(own, 1, 1, 5, 5, shared, -1, 0);
  // Nothing landed: dropping source column -1 moves the target from x = 1 to x = 2, already
  // outside an image two pixels wide.
  EXPECT_EQ(At(own, 1, 1), 0u);
  EXPECT_EQ(At(own, 0, 0), 0u);
  // With the source starting at (0, 0), one pixel of the 5x5 request fits, at (1, 1).
  CopyImageRect(own, 1, 1, 5, 5, shared, 0, 0);
  EXPECT_EQ(At(own, 1, 1), 0xFF000000u);
  // Black inverts to white while the target keeps its own alpha: 0 at (0, 0), which was cleared,
  // and 0xFF at (1, 1), which was copied.
  BlendImageRect(own, 0, 0, 9, 9, shared, 0, 0, kBlendInvert);
  EXPECT_EQ(At(own, 0, 0), 0x00FFFFFFu);
  EXPECT_EQ(At(own, 1, 1), 0xFFFFFFFFu);
  BlendImageRect(own, 0, 0, 2, 2, shared, 0, 0, 13);  // unknown mode: nothing
  EXPECT_EQ(At(own, 1, 1), 0xFFFFFFFFu);
}

TEST_F(GraphicPoolTest, MasksFromASizeOrAFile) {
  int w = 0, h = 0;
  // The size is packed as width in the upper 16 bits and height in the lower: 0x0500 is 1280 and
  // 0x02D0 is 720. No file name is needed then, and the mask starts at 255 throughout.
  uint8_t* blank = LoadMaskImage(0x050002D0, nullptr, &w, &h);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  for (int i = 0; i < w * h; i += 997) ASSERT_EQ(blank[i], 255) << i;
  // The sampling loop steps by 997 and does not hit the last byte, so the end of the buffer is
  // checked by itself.
  EXPECT_EQ(blank[w * h - 1], 255);

  // Fills are clipped to the mask.
  FillGraphicImageRect(blank, 1270, 710, 100, 100, 7);
  EXPECT_EQ(blank[719 * 1280 + 1279], 7);
  EXPECT_EQ(blank[709 * 1280 + 1279], 255);
  // From -5 a width of 6 ends before column 1, and the height likewise, so the fill touches only
  // pixel (0, 0).
  FillGraphicImageRect(blank, -5, -5, 6, 6, 3);
  EXPECT_EQ(blank[0], 3);
  EXPECT_EQ(blank[1], 255);

  folder_.WriteFile("graph/m.bmp", testing_support::BuildBmp8({1, 2, 3, 4, 5, 6}, 3, 2));
  uint8_t* m = LoadMaskImage(0, "m.bmp", &w, &h);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(w, 3);
  // Mask rows lie end to end with no border or padding, so a 3x2 mask is exactly six bytes.
  EXPECT_EQ(std::vector<uint8_t>(m, m + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(LoadMaskImage(0, "none.bmp", &w, &h), nullptr);
  ReleaseGraphicImageByKey(m);
  ReleaseGraphicImageByKey(blank);
  ReleaseGraphicImageByKey(blank);  // unknown now: ignored
  EXPECT_EQ(InUse(), 0);
}

// A mask is looked for as a picture is; each one that cannot be had is
// named on stderr with the reason, and takes no place in the pool.
TEST_F(GraphicPoolTest, MaskFilesAreFoundAsPicturesAndEachFailureIsSaid) {
  ResetDataWarnings();
  using testing_support::BuildBmp8;
  folder_.WriteFile("graph/wipe", BuildBmp8({1, 2}, 2, 1));  // the name as given comes first
  // Holds other values than the file without an extension, so reading this one by mistake would
  // show.
  folder_.WriteFile("graph/wipe.epa", BuildBmp8({3, 4}, 2, 1));
  folder_.WriteFile("graph/fade.bmp", BuildBmp8({5, 6, 7}, 3, 1));
  folder_.WriteFile("iris.gra", BuildBmp8({8}, 1, 1));          // in the game folder
  folder_.WriteFile("graph/hidden.gra", BuildBmp8({9}, 1, 1));  // not where a .gra is looked for
  folder_.WriteFile("graph/colour.bmp", testing_support::BuildBmp({0xFF102030u}, 1, 1, 24));
  struct Case {
    const char* name;
    std::vector<uint8_t> values;  // none: refused
  } found[] = {{"wipe", {1, 2}}, {"fade", {5, 6, 7}}, {"iris.gra", {8}}};
  for (const Case& c : found) {
    int w = 0, h = 0;
    // A mask that is found must say nothing, so stderr is captured afresh for each name.
    testing::internal::CaptureStderr();
    uint8_t* m = LoadMaskImage(0, c.name, &w, &h);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(h, 1) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(m, m + w), c.values) << c.name;
    ReleaseGraphicImageByKey(m);
  }
  testing::internal::CaptureStderr();
  // The order matters, since the messages are compared below as one text. The names cover a
  // missing file with an extension, one without, a missing .gra, a file of the wrong depth and a
  // .gra in the wrong folder.
  for (const char* name : {"gone.bmp", "gone", "gone.gra", "colour.bmp", "hidden.gra"}) {
    EXPECT_EQ(LoadMaskImage(0, name, nullptr, nullptr), nullptr) << name;
  }
  // This call and the two sizes with a zero side are refused silently: the expected text has one
  // line for each of the five names above and no more.
  EXPECT_EQ(LoadMaskImage(0, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(LoadMaskImage(0x00000005u, nullptr, nullptr, nullptr), nullptr);  // 0 x 5
  EXPECT_EQ(LoadMaskImage(0x00050000u, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "kesto: mask \"gone.bmp\" is missing from graph/ and archive.chs\n"
            "kesto: mask \"gone\" has no readable .epa, .tga or .bmp file in graph/ or archive.chs\n"
            "kesto: mask \"gone.gra\" is missing from the game folder\n"
            "kesto: mask \"colour.bmp\" cannot be used: a mask is an 8-bit EPA, BMP or TGA whose index bytes are "
            "its values\n"
            "kesto: mask \"hidden.gra\" is missing from the game folder\n");
  EXPECT_EQ(InUse(), 0);
  ResetDataWarnings();
}

TEST_F(GraphicPoolTest, TheTableHoldsFiveHundredTwelve) {
  std::vector<uint8_t*> keys;
  // Fills every place with a 1x1 mask, since 0x00010001 packs a width and a height of 1.
  for (int i = 0; i < kMaxGraphicImages; ++i) {
    keys.push_back(LoadMaskImage(0x00010001, nullptr, nullptr, nullptr));
    ASSERT_NE(keys.back(), nullptr) << i;
  }
  EXPECT_EQ(LoadMaskImage(0x00010001, nullptr, nullptr, nullptr), nullptr);
  // Freeing one place in the middle is enough for the next request to succeed, which leaves the
  // table full again.
  ReleaseGraphicImageByKey(keys[100]);
  EXPECT_NE(LoadMaskImage(0x00010001, nullptr, nullptr, nullptr), nullptr);
  // Returns the new count. Entry 0 is in use because the table is full, and its first holder is
  // not counted, so one more gives 1.
  EXPECT_EQ(AddRefGraphicImage(&g_GraphicPool[0]), 1);
  EXPECT_EQ(g_GraphicPool[0].refCount, 1);
}

TEST_F(GraphicPoolTest, CopyImagePixelsLeavesTheBorderOut) {
  WriteGraph("a.epa", Picture(), 3, 2);
  GraphicImage* e = LoadGraphicImage(0, "a.epa");
  ASSERT_NE(e, nullptr);
  int w = 0, h = 0;
  // The caller owns this copy; it is not a view into the entry and outlives a release of it.
  std::unique_ptr<uint32_t, Freer> px(CopyImagePixels(e, &w, &h));
  ASSERT_TRUE(px);
  // A border left in would put repeated edge pixels among the first six and break the match.
  EXPECT_EQ(std::vector<uint32_t>(px.get(), px.get() + 6), Picture());
}

TEST_F(GraphicPoolTest, DifferentialImagesFindTheirBaseInTheGraphFolder) {
  WriteGraph("base.epa", std::vector<uint32_t>(16, 0xFF000000), 4, 4);
  testing_support::EpaImageDesc desc;
  // A differential image of one pixel to be laid over the base at (2, 1). The planes hold one byte
  // each in the order blue, green, red, alpha, which gives 0xFF332211.
  desc.kind = 2;
  desc.width = 1;
  desc.height = 1;
  desc.x = 2;
  desc.y = 1;
  desc.baseName = "base.epa";
  desc.planes = {0x11, 0x22, 0x33, 0xFF};
  folder_.WriteFile("graph/diff.epa", testing_support::BuildEpa(desc));
  ImageLoadResult loaded;
  GraphicImage* e = LoadGraphicImage(kImageNoBorder, "diff.epa", {}, &loaded);
  ASSERT_NE(e, nullptr);
  // The size is that of the base, not the 1x1 of the differential file.
  EXPECT_EQ(loaded.width, 4);
  EXPECT_EQ(loaded.height, 4);
  EXPECT_EQ(At(e, 2, 1), 0xFF332211u);
  EXPECT_EQ(At(e, 1, 1), 0xFF000000u);
  // The differential file is still there, but it cannot be built without its base, and the earlier
  // result still in the pool does not stand in for it.
  Remove("graph/base.epa");
  EXPECT_EQ(LoadGraphicImage(0, "diff.epa"), nullptr);
}

TEST(PixelSurfaces, ResampleEnlargesAndShrinksOneRow) {
  const std::vector<uint32_t> two = {0x00000000, 0xFF6480C8};
  std::vector<uint32_t> four(4);
  // The source step is 2 / 4 = 0.5. Halfway between the two pixels each channel is halved and
  // rounded down: 0xFF gives 0x7F, 0x64 gives 0x32, 0x80 gives 0x40 and 0xC8 gives 0x64.
  ResamplePixels32(two.data(), 2, 1, four.data(), 4, 1);
  // Positions 0, 0.5, 1, 1.5: the last source pixel is copied from 1 on.
  EXPECT_EQ(four, (std::vector<uint32_t>{0x00000000, 0x7F324064, 0xFF6480C8, 0xFF6480C8}));

  const std::vector<uint32_t> row = {0x10203040, 0x30405060, 0x000000FF, 0x00000001};
  std::vector<uint32_t> half(2);
  // Shrinking averages each pair, channel by channel. The second pair adds 0xFF and 0x01 to 0x100,
  // more than a byte holds, and must still give 0x80 without a carry into green.
  ResamplePixels32(row.data(), 4, 1, half.data(), 2, 1);
  EXPECT_EQ(half, (std::vector<uint32_t>{0x20304050, 0x00000080}));

  // A column is resized the same way by the vertical pass.
  std::vector<uint32_t> tall(4);
  ResamplePixels32(two.data(), 1, 2, tall.data(), 1, 4);
  EXPECT_EQ(tall, four);
}

TEST(PixelSurfaces, RectangleCopiesAreClipped) {
  PixelSurface* a = CreateMemorySurface(0, 0, 4, 4);
  PixelSurface* b = CreateMemorySurface(0, 0, 4, 4);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->rect.right, 4);
  // Each pixel holds its index plus 1, so a value found in the target names the source pixel it
  // came from, and 0 means nothing was written.
  for (int i = 0; i < 16; ++i) a->pixels[i] = static_cast<uint32_t>(i + 1);
  CopySurfaceRectTo(b, a, PixelRect{0, 0, 4, 4}, 2, 3);  // only 2x1 fits
  EXPECT_EQ(b->pixels[3 * 4 + 2], 1u);
  EXPECT_EQ(b->pixels[3 * 4 + 3], 2u);
  EXPECT_EQ(b->pixels[0], 0u);
  // The right and bottom edges are exclusive, so of this rectangle only pixel (0, 0) lies inside
  // the surfaces.
  CopySurfaceRect(b, a, PixelRect{-2, -2, 1, 1});
  EXPECT_EQ(b->pixels[0], 1u);
  EXPECT_EQ(b->pixels[1], 0u);
  ClearSurface(b);
  CopyFullFrame(b, a);  // smaller than a frame: as much as both hold
  EXPECT_EQ(b->pixels[15], 16u);
  // These surfaces are created outside the graphic pool and this test has no fixture, so it frees
  // them itself.
  FreeSurface(a);
  FreeSurface(b);
}

}  // namespace
