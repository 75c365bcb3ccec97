// A picture file the engine cannot show leaves its layer out; stderr says
// why in one line, so the game's maker knows how to save it again.
#include "graphics/picture_refusal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/data_warnings.h"
#include "graphics/object_creation.h"
#include "support/image_writers.h"
#include "support/layer_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes v with its lowest byte first, so 54 becomes 36 00 00 00 in hex. The buffer must already
// reach at + 4, as the indexing is unchecked.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A BMP header with `extra` zero bytes after it.
Bytes Bmp(uint32_t w, uint32_t h, uint16_t bpp, uint32_t compression, size_t extra) {
  // 54 bytes are the 14-byte file header and the 40-byte info header.
  Bytes b(54 + extra, 0);
  b[0] = 'B';
  b[1] = 'M';
  // Offset 10 says where the pixels begin and offset 14 how long the info header is.
  Put32(b, 10, 54);
  Put32(b, 14, 40);
  Put32(b, 18, w);
  Put32(b, 22, h);
  b[26] = 1;
  // Only the low byte of the depth is written, which is enough for the depths of 4 to 24 used
  // here.
  b[28] = static_cast<uint8_t>(bpp);
  Put32(b, 30, compression);
  return b;
}

Bytes Tga(uint8_t colourMap, uint8_t type, uint16_t w, uint16_t h, uint8_t bpp, size_t extra) {
  // A TGA header is 18 bytes long and has no magic at its start, so a reader can only judge
  // whether these fields make sense. Width and height are 16-bit values with the low byte first.
  Bytes b(18 + extra, 0);
  b[1] = colourMap;
  b[2] = type;
  b[12] = static_cast<uint8_t>(w);
  b[13] = static_cast<uint8_t>(w >> 8);
  b[14] = static_cast<uint8_t>(h);
  b[15] = static_cast<uint8_t>(h >> 8);
  b[16] = bpp;
  return b;
}

// A plain EPA header: version, kind, colour type and size.
Bytes EpaHead(uint8_t version, uint8_t kind, uint8_t colourType, uint32_t w, uint32_t h, size_t extra) {
  // The header takes 16 bytes with the width at 8 and the height at 12. Bytes 5 to 7 stay zero.
  Bytes b(16 + extra, 0);
  b[0] = 'E';
  b[1] = 'P';
  b[2] = version;
  b[3] = kind;
  b[4] = colourType;
  Put32(b, 8, w);
  Put32(b, 12, h);
  return b;
}

// Builds a small differential EPA that names another file as its base. The name carries no folder;
// the expected messages show that it is looked up under graph/.
Bytes Differential(const std::string& base) {
  testing_support::EpaImageDesc d;
  d.kind = 2;
  d.colourType = 2;
  d.width = 2;
  d.height = 2;
  d.baseName = base;
  // Four bytes for each of the 2 x 2 pixels.
  d.planes.assign(16, 0x40);
  return testing_support::BuildEpa(d);
}

class PictureRefusal : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    LayerSceneTest::SetUp();
    ResetDataWarnings();
  }
  void TearDown() override {
    ResetDataWarnings();
    LayerSceneTest::TearDown();
  }
};

TEST_F(PictureRefusal, EachRefusedFileIsSaidWithItsReason) {
  Bytes oldHeader = Bmp(4, 4, 24, 0, 0);
  // The magic and the size field are intact, but 32 bytes end well before the 54 that a header
  // needs.
  oldHeader.resize(32);
  Bytes damaged = testing_support::EpaFromPixels(std::vector<uint32_t>(64, 0xFF102030u), 8, 8);
  // Cutting the tail leaves the header whole, so the fault only shows once the pixels are
  // unpacked.
  damaged.resize(damaged.size() - 6);
  // The text happens to begin with the letters E and P, but its third byte is 'A' where a plain
  // EPA has version 1.
  game_.WriteText("graph/diffbase.epa", "EPA, it says");
  game_.WriteFile("graph/brokenbase.epa", damaged);
  // This base is whole, so the refusal of diff4.epa can only come from its own cut data.
  game_.WriteFile("graph/goodbase.epa", testing_support::EpaFromPixels(std::vector<uint32_t>(64, 0xFF000000u), 8, 8));
  Bytes cutDiff = Differential("goodbase.epa");
  cutDiff.resize(cutDiff.size() - 4);
  // Sizes sit right at the limits. 3 pixels of 24 bits take 9 bytes, padded to 12 a row, so two
  // rows need 24 bytes and 54 + 24 = 78, one more than short.bmp has. 16384 x 4096 is exactly
  // 67108864 pixels, so edge.bmp passes the size limit and fails only for its missing data, while
  // wide.bmp has few pixels but one side over 16384.
  struct Case {
    const char* file;
    Bytes bytes;
    const char* said;  // after the file's name
  } cases[] = {
      {"magic.bmp", Bytes{'B', 'M'}, "is refused: a BMP cut short inside its header"},
      {"head.bmp", oldHeader, "is refused: a BMP cut short inside its header"},
      {"rle8.bmp", Bmp(4, 4, 8, 1, 16),
       "is refused: a BMP compressed with runs (RLE8), which the engine does not read: save it uncompressed, at 24 or "
       "32 bits"},
      {"rle4.bmp", Bmp(4, 4, 4, 2, 16),
       "is refused: a BMP compressed with runs (RLE4), which the engine does not read: save it uncompressed, at 24 or "
       "32 bits"},
      {"sixteen.bmp", Bmp(4, 4, 16, 0, 32), "is refused: a 16-bit BMP: the engine reads BMP of 24 and 32 bits"},
      {"fields.bmp", Bmp(4, 4, 24, 3, 64), "is refused: a BMP whose channel masks the engine cannot read"},
      {"jpeg.bmp", Bmp(4, 4, 24, 4, 64),
       "is refused: a BMP compressed with method 4 (JPEG or PNG inside), which the engine does not read"},
      {"zero.bmp", Bmp(0, 2, 24, 0, 8), "is refused: a BMP whose header states 0 x 2 pixels"},
      {"short.bmp", Bmp(3, 2, 24, 0, 23),
       "is refused: a BMP cut short: its header states 3 x 2 pixels of 24 bits, 24 bytes from byte 54, but the file "
       "has 77 bytes"},
      {"edge.bmp", Bmp(16384, 4096, 24, 0, 0),  // the most pixels the engine takes
       "is refused: a BMP cut short: its header states 16384 x 4096 pixels of 24 bits, 201326592 bytes from byte 54, "
       "but the file has 54 bytes"},
      {"wide.bmp", Bmp(16385, 1, 24, 0, 0),
       "is too large (16385 x 1 pixels; the engine takes at most 67108864 pixels, 16384 a side)"},
      {"tiny.tga", Bytes(17, 0),
       "is refused: not a picture the engine reads: no EPA or BMP magic, and too short for a TGA"},
      {"mapped.tga", Tga(2, 1, 2, 2, 16, 8),
       "is refused: not a picture the engine reads: no EPA or BMP magic, and no TGA header"},
      {"odd.tga", Tga(0, 5, 2, 2, 16, 8),
       "is refused: not a picture the engine reads: no EPA or BMP magic, and no TGA header"},
      {"runs.tga", Tga(1, 11, 2, 2, 8, 2),
       "is refused: a TGA compressed with runs (RLE), which the engine does not read: save it uncompressed"},
      {"flat.tga", Tga(0, 1, 0, 4, 32, 4), "is refused: a TGA whose header states 0 x 4 pixels"},
      {"sixteen.tga", Tga(1, 3, 2, 2, 16, 8), "is refused: a 16-bit TGA: the engine reads TGA of 24 and 32 bits"},
      {"version.epa", EpaHead(2, 1, 2, 4, 4, 64), "is refused: an EPA of version 2: the engine reads version 1"},
      {"kind.epa", EpaHead(1, 3, 1, 4, 4, 64),
       "is refused: an EPA of kind 3 and colour type 1: the engine reads kinds 1 (plain) and 2 (differential), colour "
       "types 0, 1, 2 and 4"},
      {"type.epa", EpaHead(1, 1, 3, 4, 4, 64),
       "is refused: an EPA of kind 1 and colour type 3: the engine reads kinds 1 (plain) and 2 (differential), colour "
       "types 0, 1, 2 and 4"},
      {"flat.epa", EpaHead(1, 1, 2, 4, 0, 64), "is refused: an EPA whose header states 4 x 0 pixels"},
      {"cut.epa", EpaHead(1, 1, 2, 100, 100, 0),
       "is refused: an EPA cut short: its header, palette or pixels do not fit in its 16 bytes"},
      {"damaged.epa", damaged, "is refused: an EPA whose compressed pixels are damaged"},
      {"diff.epa", Differential("missing.epa"),
       "is refused: a differential EPA whose base graph/missing.epa is missing (nor in an archive)"},
      {"diff2.epa", Differential("diffbase.epa"),
       "is refused: a differential EPA whose base graph/diffbase.epa is not a plain EPA, which a base must be"},
      {"diff3.epa", Differential("brokenbase.epa"),
       "is refused: a differential EPA whose base graph/brokenbase.epa cannot be decoded"},
      {"diff4.epa", cutDiff, "is refused: an EPA whose compressed pixels are damaged"},
      {"thumb.bmp", Bytes{'T', 'H', 'U', 'M', 0, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 2, 3},
       "is refused: a thumbnail (THUM) cut short"},
      {"empty.bmp", Bytes{}, "is an empty file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    game_.WriteFile(std::string("graph/") + c.file, c.bytes);
    // Capturing starts after the file is written and ends inside the comparison below, so each
    // round sees only the output of its own file.
    testing::internal::CaptureStderr();
    // The file lies under graph/ but is asked for by its bare name, and 0 means that no layer was
    // made.
    EXPECT_EQ(CreateNamedObject(c.file, 0, 1, 0), 0);
    // The whole output is compared, so a second line or a repeated warning fails the test as much
    // as a wrong reason.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("kesto: picture file \"") + c.file + "\" " + c.said + "\n");
  }
}

// The game builder asks of every picture: a run-length TGA that the plain
// reader would take, as large as its stated size, is still refused.
TEST(PictureRefusalWords, ARunLengthTgaIsRefusedEvenWhenItWouldDecode) {
  // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3. Each file has 12 bytes after its
  // header, just what 2 x 2 pixels of 24 bits need, so a check of the size alone would let it
  // through.
  for (uint8_t colourMap : {0, 1}) {
    for (uint8_t type : {9, 10, 11}) {
      EXPECT_EQ(WhyPictureRefused(Tga(colourMap, type, 2, 2, 24, 12), nullptr),
                "a TGA compressed with runs (RLE), which the engine does not read: save it uncompressed")
          << int{colourMap} << " " << int{type};
    }
  }
  // The same bytes as type 2, which is not compressed, give no reason for refusal.
  EXPECT_EQ(WhyPictureRefused(Tga(0, 2, 2, 2, 24, 12), nullptr), "");
  // A colour map byte of 2, or a type of 12, falls outside the run-length rule, so these two get
  // the same empty answer although their other fields match the refused ones.
  EXPECT_EQ(WhyPictureRefused(Tga(2, 10, 2, 2, 24, 12), nullptr), "");
  EXPECT_EQ(WhyPictureRefused(Tga(0, 12, 2, 2, 24, 12), nullptr), "");
}

}  // namespace
