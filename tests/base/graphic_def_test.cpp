/*
 * Checks how graphic definition text becomes a GraphicDef and how that struct is written to and
 * read from its fixed-size binary record. Text goes through ParseGraphicDef, and the result is
 * examined either as struct fields or, by way of RecordBytes, as bytes at fixed offsets. The
 * remaining tests cover malformed lines, the limits of the tables and the reader's handling of
 * damaged records.
 */
#include "base/graphic_def.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/byte_io.h"

namespace {

// Going through the real writer lets tests check the stored layout by byte offset, apart from how
// the compiler lays out the struct.
std::vector<uint8_t> RecordBytes(const GraphicDef& def) {
  ByteWriter w;
  WriteGraphicDefRecord(w, def);
  return w.Take();
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t off) { return LoadU32LE(b.data() + off); }
float F32At(const std::vector<uint8_t>& b, size_t off) {
  uint32_t v = U32At(b, off);
  float f;
  // Copying the bits reinterprets them as a float without breaking the aliasing rules.
  std::memcpy(&f, &v, 4);
  return f;
}
// Cuts the field at its first zero byte. Without one, find gives npos and all n characters come
// back, so a missing terminator shows up in the comparison.
std::string TextAt(const std::vector<uint8_t>& b, size_t off, size_t n) {
  std::string s(reinterpret_cast<const char*>(b.data() + off), n);
  return s.substr(0, s.find('\0'));
}

// Returns the definition even when parsing fails. It uses EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value.
GraphicDef Parsed(const std::string& text, int expect_ok = 1) {
  GraphicDef def;
  EXPECT_EQ(ParseGraphicDef(text.c_str(), &def), expect_ok) << text;
  return def;
}

}  // namespace

// A definition that uses every keyword, checked in the "graphic.bin" layout.
TEST(GraphicDef, GoldenRecordAtByteOffsets) {
  const char* text =
      "label = ignored\r\n"
      "type = character\r\n"
      "type = 0x100\r\n"
      "src = bg01.epa\r\n"
      "anime = walk.anm, 1, 2, x, 4\r\n"
      "anime = \"run fast.anm\"\r\n"
      "xpos = -12.5\r\n"
      "ypos = 20\r\n"
      "xcenter = 1.5\r\n"
      "ycenter = 2.5\r\n"
      "scale = 1.0, 2.0\r\n"
      "rotate = 30\r\n"
      "name = hero\r\n"
      "layer = l_alphamulti\r\n"
      "samplingmode = point\r\n"
      "xsize = 640\r\n"
      "ysize = 480\r\n"
      "alpha = 0x80\r\n"
      "show = true\r\n"
      "xdegree = 10\r\n"
      "ydegree = 20\r\n"
      "zdegree = 45\r\n"
      "filepos = 1, 2, 3, 4\r\n"
      "color = c_sepia\r\n"
      "child = kid, 7\r\n"
      "thumb = th.epa\r\n"
      "comb = 1\r\n"
      "vertex = 0,1,0xFF000001, 2,3,0xFF000002, 4,5,0xFF000003, 6,7,0xFF000004\r\n"
      "uvmap4 = 1\r\n"
      "chain = xychain\r\n"
      "rgbcolor = 0x123456\r\n"
      "blend = blend.bmp, 1, 2, 3, 4, 5, 6, 7, 8, 9\r\n"
      "mapmode = 2\r\n"
      "clip = 10, 20, 30, 40\r\n"
      "functionpass = 3\r\n"
      "funcpass = 5\r\n"
      "raster = 1.5, 2.5, 3\r\n"
      "zoomcenter = 100, 200\r\n"
      "calcpointmode = 1\r\n"
      "fillcolor = 0xFF00FF00\r\n"
      "srclist = list.txt\r\n"
      "lcount = 1\r\nstart = 2\r\nend = 3\r\nis_ogg = 1\r\nogg_intro_src = a\r\nogg_loop_src = b\r\n"
      "ogg_outro_src = c\r\nfile = f\r\ngametitle = g\r\ntitle = t\r\nicon = i\r\nmodule = 1, m\r\n"
      "loop = 1\r\n";
  GraphicDef def;
  ASSERT_EQ(ParseGraphicDef(text, &def), 1);
  std::vector<uint8_t> b = RecordBytes(def);
  // The size must hold before going on, since the offsets below are read without a bounds check.
  ASSERT_EQ(b.size(), kGraphicDefSize);

  // "character" stands for 4, and the second type line adds 0x100 to it instead of replacing it.
  EXPECT_EQ(U32At(b, 0), 0x104u);      // type ORed
  EXPECT_EQ(U32At(b, 4), 0x3000201u);  // layer | sampling
  EXPECT_EQ(U32At(b, 8), 3u);          // chain
  EXPECT_EQ(U32At(b, 12), 2u);         // colour type
  EXPECT_EQ(U32At(b, 16), 2u);         // map mode
  EXPECT_EQ(U32At(b, 20), 0xFFFFu);    // every "given" bit
  EXPECT_EQ(TextAt(b, 68, 32), "");    // the cache's name field
  EXPECT_EQ(TextAt(b, 100, 32), "list.txt");
  EXPECT_EQ(TextAt(b, 132, 32), "th.epa");
  // anime slot 0 and 1
  EXPECT_EQ(b[164], 1);
  // A slot is 112 bytes: a used byte, a 32-byte graphic name at 1, a 35-byte file name at 33, the
  // value count at 68 and ten 4-byte values from 72.
  EXPECT_EQ(TextAt(b, 164 + 1, 32), "");
  EXPECT_EQ(TextAt(b, 164 + 33, 35), "walk.anm");
  // The list "1, 2, x, 4" ends at x, so two values count and the third place stays 0; the 4 is not
  // picked up.
  EXPECT_EQ(U32At(b, 164 + 68), 2u);
  EXPECT_EQ(U32At(b, 164 + 72), 1u);
  EXPECT_EQ(U32At(b, 164 + 76), 2u);
  EXPECT_EQ(U32At(b, 164 + 80), 0u);
  EXPECT_EQ(TextAt(b, 164 + 112 + 33, 35), "run fast.anm");
  EXPECT_EQ(U32At(b, 164 + 112 + 68), 0u);
  // child slot 0
  EXPECT_EQ(b[1284], 1);
  // The child table starts after ten anime slots: 164 + 10 * 112 = 1284. The blend table follows
  // in the same way at 2404.
  EXPECT_EQ(TextAt(b, 1284 + 33, 35), "kid");
  EXPECT_EQ(U32At(b, 1284 + 68), 1u);
  EXPECT_EQ(U32At(b, 1284 + 72), 7u);
  // blend slot 0: no used byte, at most 7 values
  EXPECT_EQ(b[2404], 0);
  EXPECT_EQ(TextAt(b, 2404 + 33, 35), "blend.bmp");
  EXPECT_EQ(U32At(b, 2404 + 68), 7u);
  EXPECT_EQ(U32At(b, 2404 + 72 + 6 * 4), 7u);
  EXPECT_EQ(U32At(b, 2404 + 72 + 7 * 4), 0u);
  EXPECT_EQ(TextAt(b, 3524, 32), "hero");
  EXPECT_EQ(U32At(b, 3556), 2u);  // vertex quads
  // The text gives x, y and colour for each corner in turn, but the record holds the four x, y
  // pairs first and then the four colours.
  const uint32_t quad[12] = {0, 1, 2, 3, 4, 5, 6, 7, 0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(U32At(b, 3564 + 4 * i), quad[i]) << i;
  EXPECT_EQ(U32At(b, 5612), 640u);
  EXPECT_EQ(U32At(b, 5616), 480u);
  EXPECT_EQ(F32At(b, 5620), -12.5f);
  EXPECT_EQ(F32At(b, 5624), 20.0f);
  EXPECT_EQ(F32At(b, 5628), 1.5f);
  EXPECT_EQ(F32At(b, 5632), 2.5f);
  EXPECT_EQ(F32At(b, 5636), 1.0f);
  EXPECT_EQ(F32At(b, 5640), 2.0f);
  EXPECT_EQ(F32At(b, 5644), 10.0f);
  EXPECT_EQ(F32At(b, 5648), 20.0f);
  // rotate and zdegree write the same field, so the later 45 replaces the 30.
  EXPECT_EQ(F32At(b, 5652), 45.0f);  // zdegree after rotate
  EXPECT_EQ(U32At(b, 5656), 128u);
  EXPECT_EQ(U32At(b, 5660), 1u);  // child records
  EXPECT_EQ(U32At(b, 5664), 2u);  // anime records
  EXPECT_EQ(U32At(b, 5668), 1u);  // blend records
  EXPECT_EQ(U32At(b, 5672), 1u);
  EXPECT_EQ(U32At(b, 5676), 1u);  // loop
  EXPECT_EQ(U32At(b, 5680), 1u);  // quads
  EXPECT_EQ(U32At(b, 5684), 0x123456u);
  // funcpass comes after functionpass in the text, and its 5 is what the record holds, not the
  // earlier 3.
  EXPECT_EQ(U32At(b, 5688), 5u);
  EXPECT_EQ(F32At(b, 5692), 1.5f);
  EXPECT_EQ(F32At(b, 5696), 2.5f);
  EXPECT_EQ(U32At(b, 5700), 3u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(U32At(b, 5704 + 4 * i), static_cast<uint32_t>(i + 1));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(U32At(b, 5720 + 4 * i), static_cast<uint32_t>(10 * (i + 1)));
  EXPECT_EQ(F32At(b, 5736), 100.0f);
  EXPECT_EQ(F32At(b, 5740), 200.0f);
  EXPECT_EQ(U32At(b, 5744), 0xFF00FF00u);
  EXPECT_EQ(U32At(b, 5748), 1u);

  // The record reads back to the same bytes.
  ByteReader r(b);
  GraphicDef back;
  ASSERT_TRUE(ReadGraphicDefRecord(r, &back));
  // Reaching the end shows that the reader consumes exactly as many bytes as the writer produced.
  EXPECT_TRUE(r.AtEnd());
  // Comparing bytes covers every stored field at once, including those not checked by offset
  // above.
  EXPECT_EQ(RecordBytes(back), b);
}

TEST(GraphicDef, LineCases) {
  struct Case {
    const char* text;
    int ok;
  } cases[] = {
      {"xpos = -12.5", 1},  {"xpos = b101", 0},  // no float, no constant
      {"alpha = b102", 0},  {"alpha =", 0},      // nothing after "="
      {"alpha\r\n= 5", 0},                       // "=" must be on the keyword's line
      {"alpha = \r\n5", 0},                      // the value never comes from the next line
      {"Type = 1", 1},                           // not a keyword: skipped
      {"unknown line", 1},  {"scale = 1.0, oops", 0}, {"scale = 1.0,", 0},      {"scale = 1.0 2.0", 1},
      {"scale = oops", 0},  {"scale =", 0},           {"filepos = 1, 2, 3", 0}, {"vertex = 1,2,3,4,5,6,7,8,9,10,11", 0},
      {"raster = 1.5", 1},  {"raster = oops", 0},     {"src = \"open", 0},      {"", 1},
      {"   \r\n\r\n", 1},
  };
  // Parsed does the checking itself, so its result is not needed here.
  for (const Case& c : cases) Parsed(c.text, c.ok);

  GraphicDef d = Parsed("xpos = -12.5");
  EXPECT_EQ(d.xpos, -12.5f);
  // Comparing the whole mask, not one bit, also proves that no other field was marked as given.
  EXPECT_EQ(d.given, kGivenXPos);
  // A leading b marks a binary number: b1000 is 8, while b102 fails above because 2 is not a
  // binary digit.
  EXPECT_EQ(Parsed("alpha = b1000").alpha, 8);
  EXPECT_EQ(Parsed("type = Background").type, 1);
  EXPECT_EQ(Parsed("Type = 1").type, 0);
  EXPECT_EQ(Parsed("layer = l_alphamulti\nsamplingmode = point").layer, 0x3000201);
  // layer assigns the whole field and wipes the sampling bits set before it, so samplingmode has
  // to come after layer to take effect.
  EXPECT_EQ(Parsed("samplingmode = point\nlayer = l_alphamulti").layer, 0x201);
  EXPECT_EQ(Parsed("type = forwardfilter").type, 9);
  // Without a comma the second number is ignored, so just the x scale is marked as given, though
  // the line still succeeds.
  EXPECT_EQ(Parsed("scale = 1.0 2.0").given, kGivenScaleX);
  // Too few values leave raster and zoomcenter unmarked without failing the parse.
  EXPECT_EQ(Parsed("raster = 1.5, 2").given, 0u);
  EXPECT_EQ(Parsed("zoomcenter = 1").given, 0u);

  // Values stop at the first that does not parse and never come from the next line.
  d = Parsed("anime = walk.anm, 1, 2, x, 4\r\nanime = b.anm, 5,\r\n6");
  EXPECT_STREQ(d.anime[0].fileName, "walk.anm");
  EXPECT_EQ(d.anime[0].valueCount, 2);
  // The comma after 5 promises another value, but the 6 stands on the next line, so the count
  // stays 1.
  EXPECT_EQ(d.anime[1].valueCount, 1);
  EXPECT_EQ(d.animeCount, 2);

  // A failed line keeps what came before it.
  GraphicDef partial;
  // Parsing stops at the bad xpos, so the show line after it is never applied.
  EXPECT_EQ(ParseGraphicDef("alpha = 7\nxpos = oops\nshow = 1", &partial), 0);
  EXPECT_EQ(partial.alpha, 7);
  EXPECT_EQ(partial.show, 0);
}

TEST(GraphicDef, ListsAreCappedAtTheirTables) {
  std::string text;
  // Twelve lines for ten slots, each with eleven values for ten places. The surplus is dropped and
  // the parse still succeeds.
  for (int i = 0; i < 12; ++i) text += "anime = a" + std::to_string(i) + ".anm, 1,2,3,4,5,6,7,8,9,10,11\n";
  for (int i = 0; i < 45; ++i) text += "vertex = 1,2,3,4,5,6,7,8,9,10,11,12\n";
  GraphicDef d = Parsed(text);
  EXPECT_EQ(d.animeCount, kDefSlotCount);
  EXPECT_STREQ(d.anime[9].fileName, "a9.anm");
  EXPECT_EQ(d.anime[9].valueCount, kDefSlotValues);
  EXPECT_EQ(d.anime[9].values[9], 10);
  EXPECT_EQ(d.meshCount, kDefMaxVertexQuads);

  std::string mask = "polygonmask = 3";
  // After the mode come pairs, and point i lands in mesh[2 * i] and mesh[2 * i + 1]. The last
  // point kept is therefore (255, -255), at indexes 510 and 511.
  for (int i = 0; i < 300; ++i) mask += ", " + std::to_string(i) + ", " + std::to_string(-i);
  d = Parsed(mask);
  EXPECT_EQ(d.meshKind, kMeshPolygonMask);
  EXPECT_EQ(d.maskMode, 3);
  EXPECT_EQ(d.meshCount, kDefMaxMaskPoints);
  EXPECT_EQ(d.mesh[2 * 255], 255);
  EXPECT_EQ(d.mesh[2 * 255 + 1], -255);

  d = Parsed("polygonmask = 1, 10, 20, 30");
  EXPECT_EQ(d.meshCount, 1);  // the unpaired 30 does not count
  // The leftover number is not stored either, so the next place stays 0.
  EXPECT_EQ(d.mesh[2], 0);

  // Over-long names are cut to their fields.
  d = Parsed("src = " + std::string(40, 'a') + "\nanime = " + std::string(40, 'b'));
  // Names keep one byte for the terminator: 31 characters in a 32-byte field and 34 in a 35-byte
  // one.
  EXPECT_EQ(std::string(d.src), std::string(31, 'a'));
  EXPECT_EQ(std::string(d.anime[0].fileName), std::string(34, 'b'));
}

TEST(GraphicDef, RecordReaderRefusesShortInputAndBoundsCounts) {
  GraphicDef d = Parsed("anime = a.anm\nname = n");
  std::vector<uint8_t> b = RecordBytes(d);
  GraphicDef out;
  // A record that is one byte short is refused as a whole.
  ByteReader shortReader(b.data(), b.size() - 1);
  EXPECT_FALSE(ReadGraphicDefRecord(shortReader, &out));

  StoreU32LE(b.data() + 5664, 0x7FFFFFFF);  // anime count
  // All bits set reads as -1 in a signed count. The reader brings a negative count to 0 and the
  // oversized one above down to the table size.
  StoreU32LE(b.data() + 164 + 68, 0xFFFFFFFF);
  std::memset(b.data() + 3524, 'x', 32);                                       // a name with no terminator
  for (size_t field : {68, 100, 132}) std::memset(b.data() + field, 'y', 32);  // nor the cache's name, src and thumb
  // The 67 bytes cover both names and end right before the value count at 68, which keeps the bad
  // value set above.
  std::memset(b.data() + 164 + 1, 'z', 32 + 35);                               // nor the slot's two names
  ByteReader r(b);
  ASSERT_TRUE(ReadGraphicDefRecord(r, &out));
  EXPECT_EQ(out.animeCount, kDefSlotCount);
  EXPECT_EQ(out.anime[0].valueCount, 0);
  // The last byte of each unterminated name gives way to a terminator, so later string reads stop
  // inside the field.
  EXPECT_EQ(std::string(out.name), std::string(31, 'x'));
  EXPECT_EQ(std::string(out.defName), std::string(31, 'y'));
  EXPECT_EQ(std::string(out.src), std::string(31, 'y'));
  EXPECT_EQ(std::string(out.thumb), std::string(31, 'y'));
  EXPECT_EQ(std::string(out.anime[0].graphicName), std::string(31, 'z'));
  EXPECT_EQ(std::string(out.anime[0].fileName), std::string(34, 'z'));
}
