/*
 * Checks picture decoding at three depths: the expansion of EPA byte streams, whole EPA files with
 * their headers, palettes and planes, and the common entry points that also read BMP, TGA and
 * thumbnail files, add borders or give masks. Expected results are worked out by hand, read from
 * sample files, or produced by a second expansion that goes one byte at a time. Random streams
 * come from fixed seeds, so a failure repeats. Decoded pixels are mostly held by owners that
 * return them through FreeImagePixels.
 */
#include "graphics/image_formats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/image_border.h"
#include "graphics/picture_refusal.h"
#include "support/image_writers.h"

namespace {

using testing_support::BuildBmp;
using testing_support::BuildBmp8;
using testing_support::BuildEpa;
using testing_support::BuildTga;
using testing_support::BuildThumb;
using testing_support::EpaFromPixels;
using testing_support::EpaImageDesc;

struct Freer {
  // Takes a void pointer so that one deleter serves both 32-bit pixels and 8-bit masks. A
  // unique_ptr does not call it for null, so a refused picture needs no special case.
  void operator()(void* p) const { FreeImagePixels(p); }
};
using Pixels = std::unique_ptr<uint32_t, Freer>;
using Mask = std::unique_ptr<uint8_t, Freer>;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> ReadDataFile(const std::string& name) {
  // The data folder sits beside this file's folder.
  const char* root = std::getenv("KESTO_TEST_DATA");
  // Without the environment variable the folder is derived from this source's path as the compiler
  // was given it. If that path is relative, the test finds its data only from a matching working
  // directory.
  std::string here = __FILE__;
  std::string data = root ? root : here.substr(0, here.rfind('/')) + "/../data";
  std::string path = data + "/images/" + name;
  std::ifstream in(path, std::ios::binary);
  // A missing file is reported here with its path. The function then goes on and returns no bytes,
  // so the caller's decode fails as well.
  EXPECT_TRUE(in.good()) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> Expand(const std::vector<uint8_t>& stream, int width, int rows, int* rc) {
  // Filled with 0xEE beforehand, so a byte the decoder skips does not pass for a decoded zero. The
  // vector has exactly width x rows bytes, which leaves no slack behind the output.
  std::vector<uint8_t> out(static_cast<size_t>(width) * rows, 0xEE);
  *rc = DecompressEpa(stream.data(), stream.size(), out.data(), width, rows);
  return out;
}

Pixels Decode(const std::vector<uint8_t>& file, int mode, int* w, int* h, int* bpp) {
  // Wraps the result at once, so every caller frees it, also where a refusal was expected. The
  // three outputs may be null when only success matters.
  return Pixels(DecodeImageFile(mode, file.data(), file.size(), w, h, bpp));
}

std::vector<uint32_t> AsVector(const uint32_t* p, int w, int h) {
  return std::vector<uint32_t>(p, p + static_cast<size_t>(w) * h);
}

// --- the decompressor -------------------------------------------------------

TEST(EpaDecompress, LiteralsRepeatsAndRowCopies) {
  int rc;
  // A control byte below 0x10 is a count of literal bytes that follow it.
  EXPECT_EQ(Expand({0x03, 'a', 'b', 'c'}, 3, 1, &rc), Bytes("abc"));
  EXPECT_EQ(rc, 0);
  // 0x13: distance 1, length 3 repeats the last byte.
  EXPECT_EQ(Expand({0x03, 'a', 'b', 'c', 0x13}, 6, 1, &rc), Bytes("abcccc"));
  EXPECT_EQ(rc, 0);
  // 0x00 consumes one byte and outputs nothing.
  EXPECT_EQ(Expand({0x00, 0x03, 'a', 'b', 'c'}, 3, 1, &rc), Bytes("abc"));
  EXPECT_EQ(rc, 0);
  // 0x28 0x10: 16 bytes from one row up (distance = width 16).
  std::vector<uint8_t> stream = {0x0F};
  std::string row = "0123456789ABCDEF";
  // One literal holds at most 15 bytes, so the row of 16 takes two: 0x0F with 15 bytes and 0x01
  // with the last.
  stream.insert(stream.end(), row.begin(), row.begin() + 15);
  stream.push_back(0x01);
  stream.push_back(static_cast<uint8_t>(row[15]));
  stream.push_back(0x28);
  stream.push_back(0x10);
  // In 0x28 the high half, 2, selects the distance of one width. Bit 3 says that a length byte
  // follows, and 0x10 makes the length 16. The copy therefore fills exactly the second row.
  EXPECT_EQ(Expand(stream, 16, 2, &rc), Bytes(row + row));
  EXPECT_EQ(rc, 0);
  // A long overlapping copy of distance 2 repeats the pair.
  EXPECT_EQ(Expand({0x02, 'x', 'y', 0x48, 0x08}, 10, 1, &rc), Bytes("xyxyxyxyxy"));
  EXPECT_EQ(rc, 0);
}

TEST(EpaDecompress, EveryDistanceOfTheTable) {
  const int width = 10;
  // Distances of control bytes 0x10 .. 0xF0 for a width of 10.
  const int expected[16] = {0, 1, 10, 11, 2, 9, 20, 3, 22, 12, 21, 19, 18, 8, 30, 4};
  // Starts at 1 because control bytes with a high half of 0 are literals and never references.
  for (int index = 1; index < 16; ++index) {
    std::vector<uint8_t> stream;
    std::vector<uint8_t> literal;
    // Forty different values, so the first copied byte tells which distance was used. Forty is
    // also more than the longest distance, 30, so each reference stays within what was produced.
    for (int i = 0; i < 40; ++i) literal.push_back(static_cast<uint8_t>(100 + i));
    for (size_t i = 0; i < literal.size(); i += 10) {
      stream.push_back(10);
      stream.insert(stream.end(), literal.begin() + i, literal.begin() + i + 10);
    }
    // The index goes in the high half and bit 3 announces the length byte. Its 10 bytes fill the
    // fifth row, and 40 + 10 is the whole output.
    stream.push_back(static_cast<uint8_t>((index << 4) | 8));
    stream.push_back(10);
    int rc;
    std::vector<uint8_t> out = Expand(stream, width, 5, &rc);
    ASSERT_EQ(rc, 0) << index;
    // For index 14 the distance is 30, so byte 40 must equal literal 10, which is 110.
    EXPECT_EQ(out[40], literal[40 - expected[index]]) << "index " << index;
  }
}

TEST(EpaDecompress, HostileStreamsFailInsideTheBuffers) {
  struct Case {
    const char* what;
    // The streams fail in one of two ways: the input ends before the output is full, or a distance
    // is below 1 or reaches before the first byte. For example 0x71 selects distance 3 when only
    // two bytes exist.
    std::vector<uint8_t> stream;
    int width, rows;
  } cases[] = {
      {"empty input", {}, 4, 1},
      {"literal cut short", {0x05, 'a', 'b'}, 8, 1},
      {"input ends before the output", {0x02, 'a', 'b'}, 8, 1},
      {"distance before the first byte", {0x11}, 4, 1},
      {"distance beyond what was produced", {0x02, 'a', 'b', 0x71}, 8, 1},
      {"distance 0 at width 1 (w - 1)", {0x01, 'a', 0x51}, 1, 4},
      {"negative distance at width 1 (w - 2)", {0x01, 'a', 0xD1}, 1, 4},
      {"length byte missing", {0x01, 'a', 0x18}, 1, 40},
      {"zero-length copies never finish", {0x01, 'a', 0x10, 0x10}, 1, 8},
      {"only empty literals", {0x00, 0x00, 0x00}, 2, 2},
      // Far from the ends of a large picture: a reference one byte before the
      // start, after a short literal and after the longest one.
      {"distance 4 after 3 bytes, large picture", {0x03, 'a', 'b', 'c', 0xF1}, 1280, 4},
      {"distance 16 after 15 bytes, large picture",
       {0x0F, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 0x61},
       8,
       300},
  };
  for (Case& c : cases) {
    // Input that is never reached, so that only the reference can fail.
    if (c.width * c.rows > 2000) c.stream.resize(c.stream.size() + 64, 0x00);
    int rc;
    std::vector<uint8_t> out = Expand(c.stream, c.width, c.rows, &rc);
    // One result code covers all of these cases, so the label is what tells a failure apart.
    EXPECT_EQ(rc, kEpaDamaged) << c.what;
  }
  // Runs longer than the output are cut at its end.
  int rc;
  // The literal holds three bytes and the output two; the third is dropped without an error.
  EXPECT_EQ(Expand({0x03, 'a', 'b', 'c'}, 2, 1, &rc), Bytes("ab"));
  EXPECT_EQ(rc, 0);
  // 0x1F 0xFF is the longest reference there is, 7 x 256 + 255 = 2047 bytes, cut here to the four
  // still missing.
  EXPECT_EQ(Expand({0x01, 'a', 0x1F, 0xFF}, 5, 1, &rc), Bytes("aaaaa"));
  EXPECT_EQ(rc, 0);
}

TEST(EpaDecompress, EncoderStreamsRoundTrip) {
  // The narrow widths matter most, because some distances of the table collapse there: at width 1,
  // w - 1 is 0 and w - 2 is -1, and at width 2, w - 2 is 0. The encoder must not emit those.
  for (int width : {1, 2, 3, 7, 64}) {
    std::vector<uint8_t> planes;
    uint32_t seed = 7;
    for (int i = 0; i < width * 50; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Runs, row repeats and noise.
      uint8_t v = (i / 13) % 3 == 0 ? static_cast<uint8_t>(seed >> 24) : static_cast<uint8_t>(i % width);
      planes.push_back(v);
    }
    // The same planes go through both settings of the encoder and have to come back unchanged
    // either way.
    for (bool refs : {false, true}) {
      std::vector<uint8_t> stream = testing_support::CompressEpaPlanes(planes, width, refs);
      int rc;
      EXPECT_EQ(Expand(stream, width, 50, &rc), planes) << width << " refs " << refs;
      EXPECT_EQ(rc, 0);
    }
  }
}

// The expansion spelled out one byte at a time, to hold the decoder to.
int ExpandByteByByte(const std::vector<uint8_t>& in, int width, int rows, std::vector<uint8_t>* out) {
  // Signed and 64 bits wide, so that w - 2 stays -1 at width 1 and can be refused below, and
  // multiples of the width do not overflow.
  const int64_t w = width;
  const int64_t table[16] = {0,         1,     w,         w + 1,     2,         w - 1, 2 * w, 3,
                             2 * w + 2, w + 2, 2 * w + 1, 2 * w - 1, 2 * w - 2, w - 2, 3 * w, 4};
  const size_t total = static_cast<size_t>(width) * rows;
  out->assign(total, 0);
  size_t i = 0, o = 0;
  // Stops once the output is full. Input left over after that is not looked at and is no error.
  while (o < total) {
    if (i >= in.size()) return kEpaDamaged;
    const uint8_t c = in[i++];
    if (c < 16) {
      // Tested before any byte is copied. A literal cut short is therefore damage even if the
      // bytes that are present would have filled the output.
      if (c > in.size() - i) return kEpaDamaged;
      for (int k = 0; k < c; ++k, ++i) {
        if (o < total) (*out)[o++] = in[i];
      }
      continue;
    }
    size_t len = c & 7;
    if (c & 8) {
      if (i >= in.size()) return kEpaDamaged;
      // The three low bits of the control byte become the high part of the length: 0x1F with 0xFF
      // gives 7 << 8 | 255 = 2047.
      len = len << 8 | in[i++];
    }
    const int64_t dist = table[c >> 4];
    // Checked whatever the length is, so a reference of length 0 with a bad distance also counts
    // as damage. The test for less than 1 comes first, because the cast would turn a negative
    // distance into a huge one.
    if (dist < 1 || static_cast<uint64_t>(dist) > o) return kEpaDamaged;
    // Copies one byte at a time on purpose: a reference may read bytes it has just written. With
    // distance 2 after x and y, the third byte copies the x, the fourth the y, the fifth the new
    // x, and so on.
    for (size_t k = 0; k < len && o < total; ++k, ++o) (*out)[o] = (*out)[o - dist];
  }
  return kEpaOk;
}

// A stream of every kind of step at random: literals of every length one
// after another, and references of every distance and of lengths up to the
// longest, overlapping their own output or not.
std::vector<uint8_t> RandomSteps(int width, size_t total, uint32_t seed) {
  const int64_t w = width;
  const int64_t table[16] = {0,         1,     w,         w + 1,     2,         w - 1, 2 * w, 3,
                             2 * w + 2, w + 2, 2 * w + 1, 2 * w - 1, 2 * w - 2, w - 2, 3 * w, 4};
  // Drops the low 8 bits of the generator, since the low bits of one that wraps at a power of two
  // repeat after short periods. The seed is captured by reference, so each call moves it on.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::vector<uint8_t> s;
  size_t out = 0;
  // The last step may run past the total, so these streams also test that a run is cut at the end
  // of the output.
  while (out < total) {
    const uint32_t kind = next() % 8;
    const int index = static_cast<int>(1 + next() % 15);
    const int64_t dist = table[index];
    // A reference that would be invalid at this point becomes a literal, so the stream always
    // decodes. The first step is always a literal, as nothing has been produced yet.
    if (kind < 3 || dist < 1 || static_cast<uint64_t>(dist) > out) {
      // From 0 to 15, so a literal may also be empty: one control byte that outputs nothing.
      const uint8_t n = static_cast<uint8_t>(next() % 16);
      s.push_back(n);
      for (int k = 0; k < n; ++k) s.push_back(static_cast<uint8_t>(next()));
      out += n;
    } else if (kind < 6) {
      const uint8_t len = static_cast<uint8_t>(next() % 8);
      s.push_back(static_cast<uint8_t>(index << 4 | len));
      out += len;
    } else {
      // Kind 6 puts lengths below 40 in the long form, where the short form would hold some of
      // them too. Kind 7 goes up to 2047, the most that 3 + 8 bits can hold.
      const uint32_t len = kind == 6 ? next() % 40 : next() % 2048;
      s.push_back(static_cast<uint8_t>(index << 4 | 8 | len >> 8));
      s.push_back(static_cast<uint8_t>(len));
      out += len;
    }
  }
  return s;
}

TEST(EpaDecompress, LongStreamsMatchAByteByByteExpansion) {
  struct Case {
    int width;
    int rows;
  } cases[] = {{3, 4000}, {16, 900}, {64, 300}, {640, 40}, {1280, 24}, {4000, 5}};
  for (const Case& c : cases) {
    const size_t total = static_cast<size_t>(c.width) * c.rows;
    const std::vector<uint8_t> stream = RandomSteps(c.width, total, 99u + c.width);
    std::vector<uint8_t> want;
    // The undamaged stream must expand with the plain method first; otherwise equal failures on
    // both sides would look like agreement.
    ASSERT_EQ(ExpandByteByByte(stream, c.width, c.rows, &want), kEpaOk) << c.width;
    int rc;
    EXPECT_EQ(Expand(stream, c.width, c.rows, &rc), want) << c.width;
    EXPECT_EQ(rc, kEpaOk) << c.width;
    // Cut short anywhere, or with bytes changed far into the stream, the
    // result and the bytes of a success are the same as the plain expansion's.
    uint32_t seed = 5;
    for (int trial = 0; trial < 40; ++trial) {
      seed = seed * 1103515245u + 12345u;
      std::vector<uint8_t> damaged(stream);
      const size_t at = (seed >> 8) % damaged.size();
      // Even trials cut the stream, possibly down to nothing, and odd ones change two bytes.
      // Flipping the top bit moves a control byte's index by 8, or turns a literal's count into a
      // reference.
      if (trial % 2 == 0) {
        damaged.resize(at);
      } else {
        damaged[at] = static_cast<uint8_t>(seed >> 3);
        damaged[(at * 7 + 3) % damaged.size()] ^= 0x80;
      }
      // The expected result is computed and not assumed to be a failure, since a change inside
      // literal bytes leaves a stream that still expands, only to other values.
      const int wantRc = ExpandByteByByte(damaged, c.width, c.rows, &want);
      std::vector<uint8_t> got = Expand(damaged, c.width, c.rows, &rc);
      ASSERT_EQ(rc, wantRc) << c.width << " trial " << trial;
      // After a failure only the result codes are compared; the output may have been filled to a
      // different point.
      if (rc == kEpaOk) {
        EXPECT_EQ(got, want) << c.width << " trial " << trial;
      }
    }
  }
}

// --- EPA files ----------------------------------------------------------------

void PutU32(std::vector<uint8_t>& f, uint32_t v) {
  // Lowest byte first: the value 0x102 is stored as 02 01 00 00.
  for (int b = 0; b < 4; ++b) f.push_back(static_cast<uint8_t>(v >> (8 * b)));
}

// An EPA file around a stream of compressed planes, with a palette of
// random colours for the indexed types; kind 2 is a differential image at
// (3, 5) of a base named "base".
std::vector<uint8_t> EpaAroundStream(int colourType, int width, int height, const std::vector<uint8_t>& stream,
                                     uint32_t seed, int kind = 1) {
  // Eight bytes, then width and height, make a header of 16. A differential image adds two
  // positions of 4 bytes and a name of 32, which makes 56.
  std::vector<uint8_t> f = {'E', 'P', 1, static_cast<uint8_t>(kind), static_cast<uint8_t>(colourType), 0, 0, 0};
  PutU32(f, static_cast<uint32_t>(width));
  PutU32(f, static_cast<uint32_t>(height));
  if (kind == 2) {
    PutU32(f, 3);
    PutU32(f, 5);
    const char name[32] = "base";
    // Inserts the whole array, not just the text, because the name field has a fixed 32 bytes; the
    // initialiser fills the rest with zeros.
    f.insert(f.end(), name, name + sizeof name);
  }
  if (colourType == 0 || colourType == 4) {
    for (int i = 0; i < 768; ++i) {
      seed = seed * 1103515245u + 12345u;
      f.push_back(static_cast<uint8_t>(seed >> 16));
    }
  }
  f.insert(f.end(), stream.begin(), stream.end());
  return f;
}

// The pixels of a file made by EpaAroundStream, from its planes expanded
// one byte at a time.
int PixelsByteByByte(const std::vector<uint8_t>& file, int colourType, int width, int height,
                     std::vector<uint32_t>* pixels, int kind = 1) {
  const int planes = colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 1 ? 3 : 4;
  // Offset at which the palette begins when the type has one. For the other types the compressed
  // planes start right there.
  const size_t palette = kind == 2 ? 56 : 16;
  const size_t header = colourType == 0 || colourType == 4 ? palette + 768 : palette;
  const std::vector<uint8_t> stream(file.begin() + static_cast<std::ptrdiff_t>(header), file.end());
  std::vector<uint8_t> p;
  // The planes are one tall picture of height x planes rows, expanded in a single run. References
  // can therefore reach back from one plane into the one before.
  const int rc = ExpandByteByByte(stream, width, height * planes, &p);
  if (rc != kEpaOk) return rc;
  const size_t n = static_cast<size_t>(width) * height;
  pixels->assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    uint32_t px;
    if (planes <= 2) {
      // Palette entries are stored as blue, green, red, three bytes each, and the first plane
      // gives the index.
      const uint8_t* c = &file[palette + 3 * p[i]];
      px = 0xFF000000u | uint32_t{c[2]} << 16 | uint32_t{c[1]} << 8 | c[0];
      // Type 4 takes its alpha from the second plane, n bytes after the index. Type 0 keeps the
      // opaque alpha set above.
      if (planes == 2) px = (px & 0xFFFFFFu) | uint32_t{p[n + i]} << 24;
    } else {
      // The full-colour planes come in the order blue, green, red, alpha. Type 1 has no fourth
      // plane and is opaque throughout.
      const uint32_t a = planes == 4 ? p[3 * n + i] : 0xFFu;
      px = a << 24 | uint32_t{p[2 * n + i]} << 16 | uint32_t{p[n + i]} << 8 | p[i];
    }
    (*pixels)[i] = px;
  }
  return kEpaOk;
}

// Streams of every kind of step, whose references and runs cross rows, the
// bands the decoder works in and the boundaries between planes, for
// pictures of every colour type: long and short rows, widths that no vector
// width divides, and pictures of a few pixels. Cut short or damaged, a
// stream fails as the plain expansion does.
TEST(EpaFile, RandomStreamsDecodeAsTheirPlanesExpandedByteByByte) {
  struct Case {
    int colourType;
    int width;
    int height;
  } cases[] = {{2, 1280, 40}, {2, 37, 3001}, {1, 500, 301}, {4, 333, 211}, {0, 257, 129}, {2, 4000, 9}, {1, 1, 7000},
               {2, 1, 1},     {2, 3, 2},     {1, 1, 5},     {0, 2, 1},     {4, 1, 3},     {2, 17, 1},   {2, 33, 65}};
  for (const Case& c : cases) {
    const int planes = c.colourType == 0 ? 1 : c.colourType == 4 ? 2 : c.colourType == 1 ? 3 : 4;
    const size_t total = static_cast<size_t>(c.width) * c.height * planes;
    const uint32_t seed = 31u * c.width + c.height;
    const std::vector<uint8_t> stream = RandomSteps(c.width, total, seed);
    const std::vector<uint8_t> file = EpaAroundStream(c.colourType, c.width, c.height, stream, seed);
    const std::string what =
        std::to_string(c.colourType) + " " + std::to_string(c.width) + "x" + std::to_string(c.height);
    std::vector<uint32_t> want;
    ASSERT_EQ(PixelsByteByByte(file, c.colourType, c.width, c.height, &want), kEpaOk) << what;
    // A starting value that is not zero shows pixels the decoder has left out.
    std::vector<uint32_t> got(want.size(), 0xEEEEEEEEu);
    EpaInfo info;
    ASSERT_EQ(ParseEpaHeader(file.data(), file.size(), &info), kEpaOk) << what;
    ASSERT_EQ(DecodeEpaToBgra(file.data(), file.size(), reinterpret_cast<uint8_t*>(got.data()), got.size() * 4), kEpaOk)
        << what;
    EXPECT_EQ(got, want) << what;
    uint32_t damage = 5;
    for (int trial = 0; trial < 12; ++trial) {
      damage = damage * 1103515245u + 12345u;
      std::vector<uint8_t> damaged(file);
      // What precedes the stream is the header and any palette. Damage is placed only behind it,
      // so these trials concern the stream and not the header fields.
      const size_t header = file.size() - stream.size();
      const size_t at = header + (damage >> 8) % stream.size();
      if (trial % 2 == 0) {
        damaged.resize(at);
      } else {
        damaged[at] = static_cast<uint8_t>(damage >> 3);
      }
      // The header check goes first because it can refuse a file that has too little data for its
      // planes, before anything is expanded. Only a file that passes it gets a result from the
      // plain expansion.
      int wantRc = ParseEpaHeader(damaged.data(), damaged.size(), &info);
      if (wantRc == kEpaOk) wantRc = PixelsByteByByte(damaged, c.colourType, c.width, c.height, &want);
      const int gotRc =
          DecodeEpaToBgra(damaged.data(), damaged.size(), reinterpret_cast<uint8_t*>(got.data()), got.size() * 4);
      ASSERT_EQ(gotRc, wantRc) << what << " trial " << trial;
      if (gotRc == kEpaOk) {
        EXPECT_EQ(got, want) << what << " trial " << trial;
      }
    }
  }
}

// Many random files of every colour type, plain and differential, of
// random sizes: each decodes to the pixels of its planes expanded one byte
// at a time, whatever its steps.
TEST(EpaFile, ManyRandomFilesOfEveryKindMatchThePlainDecoder) {
  uint32_t seed = 77;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int kind : {1, 2}) {
    for (int colourType : {0, 1, 2, 4}) {
      for (int file = 0; file < 24; ++file) {
        const int planes = colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 1 ? 3 : 4;
        // Mostly small pictures, now and then a row longer than a band.
        const int width = static_cast<int>(file % 6 == 5 ? 1 + next() % 3000 : 1 + next() % 90);
        // Keeps all planes together near 60000 bytes. For width 90 and 4 planes, 60000 / 90 / 4 is
        // 166, so the height lies between 1 and 167.
        const int height = static_cast<int>(1 + next() % (60000 / width / planes + 1));
        const size_t total = static_cast<size_t>(width) * height * planes;
        const std::vector<uint8_t> stream = RandomSteps(width, total, next());
        const std::vector<uint8_t> bytes = EpaAroundStream(colourType, width, height, stream, next(), kind);
        const std::string what = "kind " + std::to_string(kind) + " type " + std::to_string(colourType) + " " +
                                 std::to_string(width) + "x" + std::to_string(height);
        std::vector<uint32_t> want;
        ASSERT_EQ(PixelsByteByByte(bytes, colourType, width, height, &want, kind), kEpaOk) << what;
        EpaInfo info;
        ASSERT_EQ(ParseEpaHeader(bytes.data(), bytes.size(), &info), kEpaOk) << what;
        EXPECT_EQ(info.flags & kEpaDifferential, kind == 2 ? kEpaDifferential : 0) << what;
        std::vector<uint32_t> got(want.size(), 0xEEEEEEEEu);
        // A differential file decodes here to its own pixels alone, without its base. Laying it
        // over a base is tested separately.
        ASSERT_EQ(DecodeEpaToBgra(bytes.data(), bytes.size(), reinterpret_cast<uint8_t*>(got.data()), got.size() * 4),
                  kEpaOk)
            << what;
        EXPECT_EQ(got, want) << what;
      }
    }
  }
}

TEST(EpaFile, HeaderChecksInOrder) {
  EpaImageDesc good;
  good.colourType = 2;
  good.width = 2;
  good.height = 2;
  good.planes.assign(16, 1);
  std::vector<uint8_t> file = BuildEpa(good);
  // Patches a copy, so each case differs from the good file in one field. Byte 2 is the version, 3
  // the kind, 4 the colour type, and the 32-bit sizes start at 8 and 12.
  auto with = [&](size_t at, uint8_t v) {
    std::vector<uint8_t> f = file;
    f[at] = v;
    return f;
  };
  auto with32 = [&](size_t at, uint32_t v) {
    std::vector<uint8_t> f = file;
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int rc;
  } cases[] = {
      {"good", file, kEpaOk},
      {"not EP", with(1, 'Q'), kEpaNotEpa},
      {"too short for a magic", {'E'}, kEpaNotEpa},
      {"version 2", with(2, 2), kEpaBadVersion},
      {"kind 3", with(3, 3), kEpaBadKind},
      {"colour type 3", with(4, 3), kEpaBadKind},
      {"version checked before kind",
       [&] {
         // Both the version and the kind are wrong here, so the result tells which of them is
         // looked at first.
         auto f = with(2, 9);
         f[3] = 9;
         return f;
       }(),
       kEpaBadVersion},
      {"header cut", std::vector<uint8_t>(file.begin(), file.begin() + 12), kEpaDamaged},
      {"width 0", with32(8, 0), kEpaDamaged},
      {"width over the limit", with32(8, 0x7FFFFFFF), kEpaDamaged},
      {"more planes than the data can give", with32(12, 16000), kEpaDamaged},
      {"palette missing",
       [&] {
         // Type 0 needs a palette of 768 bytes after the 16-byte header; a file of 100 bytes ends
         // inside it.
         auto f = with(4, 0);
         f.resize(100);
         return f;
       }(),
       kEpaDamaged},
  };
  for (const Case& c : cases) {
    EpaInfo info;
    EXPECT_EQ(ParseEpaHeader(c.bytes.data(), c.bytes.size(), &info), c.rc) << c.what;
  }
  EpaInfo info;
  ASSERT_EQ(ParseEpaHeader(file.data(), file.size(), &info), 0);
  EXPECT_EQ(info.bitsPerPixel, 32);
  EXPECT_EQ(info.count1, 256);  // 0 reads as 256
  EXPECT_EQ(info.flags, 0u);
}

TEST(EpaFile, IndexedTwoByOne) {
  EpaImageDesc desc;
  desc.colourType = 0;
  desc.width = 2;
  desc.height = 1;
  desc.palette = {1, 2, 3, 4, 5, 6};
  desc.planes = {0, 1};
  std::vector<uint8_t> file = BuildEpa(desc);
  std::vector<uint8_t> out(8);
  ASSERT_EQ(DecodeEpaToBgra(file.data(), file.size(), out.data(), out.size()), 0);
  // Palette entries are copied in their stored order, blue, green, red, and an opaque alpha is put
  // after each.
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 0xFF, 4, 5, 6, 0xFF}));
  // Too small a destination is refused.
  EXPECT_EQ(DecodeEpaToBgra(file.data(), file.size(), out.data(), 7), kEpaNoBuffer);
}

TEST(EpaFile, EveryColourType) {
  // Covers full, partial and zero alpha. The third colour must survive under its zero alpha in
  // type 2, while type 1 stores no alpha and returns all four as opaque.
  const std::vector<uint32_t> argb = {0x80102030, 0xFF405060, 0x00708090, 0x12A0B0C0};
  struct Case {
    int colourType;
    int bpp;
    std::vector<uint32_t> expected;
  } cases[] = {
      {1, 24, {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0}},
      {2, 32, argb},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = EpaFromPixels(argb, 2, 2, c.colourType);
    int w, h, bpp;
    Pixels px = Decode(file, kBorderNone, &w, &h, &bpp);
    ASSERT_TRUE(px) << c.colourType;
    EXPECT_EQ(bpp, c.bpp);
    EXPECT_EQ(AsVector(px.get(), w, h), c.expected);
  }
  // Indexed with an alpha plane behind the index plane.
  EpaImageDesc desc;
  desc.colourType = 4;
  desc.width = 3;
  desc.height = 1;
  desc.palette = {10, 20, 30, 40, 50, 60};
  // Three indices, then three alphas. Index 1 is the entry 40, 50, 60 in blue, green, red order,
  // or 0x3C3228, and the first alpha of 0 makes the first pixel 0x003C3228.
  desc.planes = {1, 0, 1, 0x00, 0x80, 0xFF};
  std::vector<uint8_t> file = BuildEpa(desc);
  int w, h, bpp;
  Pixels px = Decode(file, kBorderNone, &w, &h, &bpp);
  ASSERT_TRUE(px);
  // The reported depth is that of the stored index, although the pixels come out with 32 bits.
  EXPECT_EQ(bpp, 8);
  EXPECT_EQ(AsVector(px.get(), w, h), (std::vector<uint32_t>{0x003C3228, 0x801E140A, 0xFF3C3228}));
}

TEST(EpaFile, APictureRoundTripsThroughTheEncoder) {
  const std::vector<uint32_t> px = testing_support::SamplePicture(160, 90);
  for (int type : {1, 2}) {
    std::vector<uint8_t> file = EpaFromPixels(px, 160, 90, type);
    int w, h, bpp;
    Pixels out = Decode(file, kBorderNone, &w, &h, &bpp);
    ASSERT_TRUE(out);
    for (size_t i = 0; i < px.size(); ++i) {
      // A file of type 1 has no alpha plane, so the encoder loses the sample's alpha and the
      // decoder fills in 0xFF.
      uint32_t want = type == 1 ? (px[i] | 0xFF000000u) : px[i];
      ASSERT_EQ(out.get()[i], want) << i;
    }
  }
}

// Pictures of many thousand pixels, odd sizes included, of every colour type:
// each pixel comes out of its planes whatever its place in the picture.
TEST(EpaFile, LargePicturesOfEveryColourType) {
  struct Case {
    int colourType;
    int width;
    int height;
  } cases[] = {{0, 160, 90}, {4, 160, 90}, {1, 161, 91}, {2, 161, 91}, {0, 97, 211}, {4, 300, 41}, {2, 1, 9000}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> px = testing_support::SamplePicture(c.width, c.height);
    const size_t n = px.size();
    std::vector<uint32_t> want(n);
    std::vector<uint8_t> file;
    if (c.colourType == 1 || c.colourType == 2) {
      file = EpaFromPixels(px, c.width, c.height, c.colourType);
      for (size_t i = 0; i < n; ++i) want[i] = c.colourType == 1 ? (px[i] | 0xFF000000u) : px[i];
    } else {
      // Index = the green byte; the palette maps index i to (B, G, R) = (i, 255 - i, i / 2).
      EpaImageDesc desc;
      desc.colourType = c.colourType;
      desc.width = static_cast<uint32_t>(c.width);
      desc.height = static_cast<uint32_t>(c.height);
      for (int i = 0; i < 256; ++i) {
        desc.palette.push_back(static_cast<uint8_t>(i));
        desc.palette.push_back(static_cast<uint8_t>(255 - i));
        desc.palette.push_back(static_cast<uint8_t>(i / 2));
      }
      for (size_t i = 0; i < n; ++i) desc.planes.push_back(static_cast<uint8_t>(px[i] >> 8));
      if (c.colourType == 4) {
        // The blue byte serves as alpha, so the second plane differs from the first and mixing
        // them up would show.
        for (size_t i = 0; i < n; ++i) desc.planes.push_back(static_cast<uint8_t>(px[i]));
      }
      file = BuildEpa(desc);
      for (size_t i = 0; i < n; ++i) {
        const uint32_t index = (px[i] >> 8) & 0xFF;
        const uint32_t alpha = c.colourType == 4 ? (px[i] & 0xFF) : 0xFF;
        // With green 200 and blue 40 in type 4, the index is 200 and the alpha 40. The palette
        // entry is (200, 55, 100), so the pixel is 0x286437C8.
        want[i] = alpha << 24 | (index / 2) << 16 | (255 - index) << 8 | index;
      }
    }
    int w, h, bpp;
    Pixels out = Decode(file, kBorderNone, &w, &h, &bpp);
    ASSERT_TRUE(out) << c.colourType << " " << c.width << "x" << c.height;
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    EXPECT_EQ(AsVector(out.get(), w, h), want) << c.colourType << " " << c.width << "x" << c.height;
  }
}

TEST(EpaFile, EveryPrefixOfAFileFails) {
  std::vector<uint32_t> argb = testing_support::SamplePicture(24, 10);
  for (int type : {0, 1, 2, 4}) {
    std::vector<uint8_t> file;
    if (type == 1 || type == 2) {
      file = EpaFromPixels(argb, 24, 10, type);
    } else {
      EpaImageDesc desc;
      desc.colourType = type;
      desc.width = 24;
      desc.height = 10;
      // The second plane, present only in type 4, starts over at the first pixel but takes the
      // next byte up: with 240 pixels, i = 240 gives argb[0] >> 8.
      for (size_t i = 0; i < argb.size() * (type == 4 ? 2 : 1); ++i)
        desc.planes.push_back(static_cast<uint8_t>(argb[i % argb.size()] >> (i / argb.size() * 8)));
      file = BuildEpa(desc);
    }
    // The whole file must decode first, or the failures of its prefixes would prove nothing.
    ASSERT_TRUE(Decode(file, 0, nullptr, nullptr, nullptr)) << type;
    // Runs up to one byte less than the full size, so even the last byte of a file has to be
    // needed.
    for (size_t n = 0; n < file.size(); ++n) {
      std::vector<uint8_t> cut(file.begin(), file.begin() + n);  // exact-size copy for ASan
      EXPECT_FALSE(Decode(cut, 0, nullptr, nullptr, nullptr)) << "type " << type << " size " << n;
    }
  }
}

TEST(EpaFile, DifferentialOverItsBase) {
  std::vector<uint32_t> basePx(100 * 100, 0xFF000000);
  std::vector<uint8_t> base = EpaFromPixels(basePx, 100, 100);
  struct Case {
    uint32_t x, y, w, h;
  } cases[] = {
      {10, 20, 5, 4},  // inside
      {97, 98, 6, 5},  // runs over the right and bottom edges: clipped
      {100, 0, 3, 3},  // wholly outside: the base unchanged
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> diffPx(c.w * c.h);
    // Counts from 1, so no pixel of the difference equals the black base and each one shows where
    // it landed.
    for (size_t i = 0; i < diffPx.size(); ++i) diffPx[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
    EpaImageDesc desc;
    desc.kind = 2;
    desc.colourType = 2;
    desc.width = c.w;
    desc.height = c.h;
    desc.x = c.x;
    desc.y = c.y;
    desc.baseName = "base.epa";
    const size_t n = diffPx.size();
    desc.planes.resize(n * 4);
    // Splits the pixels into four planes, with all the blue bytes first and the alpha bytes last.
    for (size_t i = 0; i < n; ++i)
      for (int p = 0; p < 4; ++p) desc.planes[p * n + i] = static_cast<uint8_t>(diffPx[i] >> (8 * p));
    std::vector<uint8_t> diff = BuildEpa(desc);

    EpaInfo info;
    ASSERT_EQ(ParseEpaHeader(diff.data(), diff.size(), &info), 0);
    EXPECT_EQ(info.flags, kEpaDifferential);
    EXPECT_STREQ(info.baseName, "base.epa");

    int w = 0, h = 0;
    Pixels px(DecodeDifferentialEpa(diff.data(), diff.size(), base.data(), base.size(), &w, &h));
    ASSERT_TRUE(px);
    // The result takes the size of the base and not that of the smaller difference.
    ASSERT_EQ(w, 100);
    ASSERT_EQ(h, 100);
    for (uint32_t y = 0; y < 100; ++y) {
      for (uint32_t x = 0; x < 100; ++x) {
        // The loops stop at 99, which does the clipping for the expected picture: of the 6 x 5
        // image at (97, 98), only 3 columns and 2 rows count.
        bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        uint32_t want = inside ? diffPx[(y - c.y) * c.w + (x - c.x)] : 0xFF000000u;
        ASSERT_EQ(px.get()[y * 100 + x], want) << x << "," << y;
      }
    }
  }
}

// --- BMP, TGA, THUM -------------------------------------------------------------

TEST(RawImages, FilesWrittenByARealTool) {
  const std::vector<uint32_t> rgb = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF0A141E, 0xFF28323C, 0xFFFFFFFF};
  // The third pixel has alpha 0 but a blue colour, which has to come through unchanged.
  const std::vector<uint32_t> rgba = {0xFFFF0000, 0x8000FF00, 0x000000FF, 0x400A141E, 0x2028323C, 0xFFFFFFFF};
  struct Case {
    const char* file;
    int bpp;
    const std::vector<uint32_t>& expected;
  } cases[] = {
      {"rgb24.bmp", 24, rgb},
      {"rgba32.bmp", 32, rgba},
      {"rgb24.tga", 24, rgb},
      {"rgba32.tga", 32, rgba},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = ReadDataFile(c.file);
    int w = 0, h = 0, bpp = 0;
    Pixels px = Decode(file, kBorderNone, &w, &h, &bpp);
    ASSERT_TRUE(px) << c.file;
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(bpp, c.bpp) << c.file;
    EXPECT_EQ(AsVector(px.get(), w, h), c.expected) << c.file;
  }
}

TEST(RawImages, BmpRowsArePaddedAndDamageIsRefused) {
  const std::vector<uint32_t> px = {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112};
  std::vector<uint8_t> file = BuildBmp(px, 3, 2, 24);
  EXPECT_EQ(file.size(), 54u + 2 * 12);  // rows of 9 bytes plus 3 of padding
  int w, h, bpp;
  Pixels out = Decode(file, kBorderNone, &w, &h, &bpp);
  ASSERT_TRUE(out);
  EXPECT_EQ(AsVector(out.get(), w, h), px);

  auto patched = [&](size_t at, uint32_t v, int bytes) {
    std::vector<uint8_t> f = file;
    // Writes two or four bytes, lowest first, because the depth at offset 28 is a 16-bit field
    // while the data offset at 10, the width at 18 and the height at 22 have 32 bits.
    for (int i = 0; i < bytes; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"one byte short", std::vector<uint8_t>(file.begin(), file.end() - 1)},
      {"offset past the end", patched(10, 0xFFFFFFF0u, 4)},
      {"negative height", patched(22, static_cast<uint32_t>(-2), 4)},
      {"huge width", patched(18, 0x10000000u, 4)},
      {"16 bits per pixel", patched(28, 16, 2)},
      {"8 bits per pixel is a mask only", BuildBmp8({1, 2, 3, 4}, 2, 2)},
      {"header cut", std::vector<uint8_t>(file.begin(), file.begin() + 20)},
  };
  for (const Case& c : cases) EXPECT_FALSE(Decode(c.bytes, 0, nullptr, nullptr, nullptr)) << c.what;
}

// 32-bit BMPs whose channels sit where their masks say: two pixels per
// file, stored words on the left, the colours a player should see on the
// right.
TEST(RawImages, BmpChannelMasksPlaceTheColours) {
  using testing_support::BmpMaskLayout;
  using testing_support::BuildBmpWords;
  struct Case {
    const char* what;
    BmpMaskLayout layout;
    // Channels of other widths are brought to 8 bits. In the 10-10-10 case the first word has all
    // red bits set, 0x201 in green, no blue and both alpha bits, which gives 0xFFFF8000.
    uint32_t stored[2];
    uint32_t expected[2];
  } cases[] = {
      {"plain 8-8-8 masks after the header", {40, 3}, {0x00112233, 0x80FFFFFF}, {0xFF112233, 0xFFFFFFFF}},
      {"x-b-g-r", {40, 3, 0x000000FF, 0x0000FF00, 0x00FF0000}, {0x00332211, 0x000000FF}, {0xFF112233, 0xFFFF0000}},
      {"r-g-b-x", {40, 3, 0xFF000000, 0x00FF0000, 0x0000FF00}, {0x11223300, 0x000000FF}, {0xFF112233, 0xFF000000}},
      {"7-1-8 bits and 7 of alpha in the header",
       {124, 3, 0xFE000000, 0x01000000, 0x00FF0000, 0x0000FE00},
       {0xFF80FE00, 0x0001FE00},
       {0xFFFFFF80, 0xFF000001}},
      {"10-10-10 bits and 2 of alpha",
       {56, 3, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
       {0xFFF00000 | (0x201u << 10), 0x000003FF},
       {0xFFFF8000, 0x000000FF}},
      {"a-r-g-b masks of a version 4 header", {108, 3}, {0x80112233, 0x00FFFFFF}, {0x80112233, 0x00FFFFFF}},
      {"no alpha mask in a version 4 header",
       {108, 3, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
       {0x00112233, 0x40445566},
       {0xFF112233, 0xFF445566}},
      // Without bit fields the masks of the header do not count.
      {"uncompressed version 5 header",
       {124, 0, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},
       {0x80112233, 0x00445566},
       {0x80112233, 0x00445566}},
  };
  for (const Case& c : cases) {
    // Two rows of one pixel: the first stored row is the bottom one.
    const std::vector<uint8_t> file = BuildBmpWords({c.stored[0], c.stored[1]}, 1, 2, c.layout);
    int w = 0, h = 0, bpp = 0;
    Pixels px = Decode(file, kBorderNone, &w, &h, &bpp);
    ASSERT_TRUE(px) << c.what;
    // The depth stays 32 even where no alpha mask exists and the pixels come out opaque.
    EXPECT_EQ(bpp, 32) << c.what;
    EXPECT_EQ(AsVector(px.get(), w, h), (std::vector<uint32_t>{c.expected[0], c.expected[1]})) << c.what;
  }
}

TEST(RawImages, BmpOfAnotherCompressionIsRefused) {
  using testing_support::BmpMaskLayout;
  using testing_support::BuildBmpWords;
  auto compressed = [](std::vector<uint8_t> f, uint32_t kind) {
    // Offset 30 is the compression field of a BMP header. Only this field changes, so the refusal
    // cannot come from the pixel data.
    for (int i = 0; i < 4; ++i) f[30 + i] = static_cast<uint8_t>(kind >> (8 * i));
    return f;
  };
  const std::vector<uint32_t> px = {0xFF102030, 0xFF405060};
  const std::vector<uint8_t> rgb = BuildBmp(px, 2, 1, 24), rgba = BuildBmp(px, 2, 1, 32);
  BmpMaskLayout split;
  split.red = 0x00F0F000u;  // not one run of bits
  BmpMaskLayout v5;
  v5.headerSize = 124;
  // The masks begin at byte 54, behind the 14-byte file header and 40 bytes of fields. Cutting
  // this file at 60 therefore ends it inside them.
  const std::vector<uint8_t> masked = BuildBmpWords(px, 2, 1, BmpMaskLayout{});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"run-length 8", compressed(rgba, 1)},
      {"run-length 4", compressed(rgba, 2)},
      {"JPEG inside", compressed(rgba, 4)},
      {"PNG inside", compressed(rgba, 5)},
      {"alpha bit fields", compressed(BuildBmpWords(px, 2, 1, v5), 6)},
      {"bit fields on 24 bits", compressed(rgb, 3)},
      {"a mask of two runs", BuildBmpWords(px, 2, 1, split)},
      {"masks cut off", std::vector<uint8_t>(masked.begin(), masked.begin() + 60)},
  };
  for (const Case& c : cases) EXPECT_FALSE(Decode(c.bytes, 0, nullptr, nullptr, nullptr)) << c.what;
  // A mask image coded in runs is refused too.
  std::vector<uint8_t> runs = compressed(BuildBmp8({1, 2, 3, 4}, 2, 2), 1);
  int w, h, bpp;
  // The owner frees a mask that is returned against expectation, so a failing test does not leak
  // it as well.
  EXPECT_FALSE(Mask(DecodeMaskImage(runs.data(), runs.size(), &w, &h, &bpp)));
}

TEST(RawImages, TgaAndThumb) {
  std::vector<uint32_t> px(160 * 90);
  // The colour is the pixel's own number, so a row or pixel out of place shows.
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0x80000000u | static_cast<uint32_t>(i);
  std::vector<uint8_t> thumb = BuildThumb(px, 160, 90);
  int w, h, bpp;
  Pixels out = Decode(thumb, kBorderNone, &w, &h, &bpp);
  ASSERT_TRUE(out);
  EXPECT_EQ(w, 160);
  EXPECT_EQ(h, 90);
  EXPECT_EQ(bpp, 32);
  EXPECT_EQ(out.get()[0], px[0]);  // top row first
  EXPECT_EQ(AsVector(out.get(), w, h), px);
  // Only the low 16 bits of the size fields count.
  std::vector<uint8_t> high = thumb;
  // Byte 10 is the third byte of the width that starts at 8. Read as 32 bits, the width of 160
  // would become 0x5500A0.
  high[10] = 0x55;
  EXPECT_TRUE(Decode(high, 0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(Decode(std::vector<uint8_t>(thumb.begin(), thumb.end() - 4), 0, nullptr, nullptr, nullptr));

  std::vector<uint8_t> tga = BuildTga({0xFF010203, 0xFF040506}, 1, 2, 24);
  out = Decode(tga, kBorderNone, &w, &h, &bpp);
  ASSERT_TRUE(out);
  EXPECT_EQ(AsVector(out.get(), w, h), (std::vector<uint32_t>{0xFF010203, 0xFF040506}));
  EXPECT_FALSE(Decode(std::vector<uint8_t>(tga.begin(), tga.end() - 1), 0, nullptr, nullptr, nullptr));
  // Five zero bytes have no magic at their start and are fewer than the 18 of a TGA header.
  EXPECT_FALSE(Decode(std::vector<uint8_t>(5, 0), 0, nullptr, nullptr, nullptr));
}

// A TGA whose descriptor says its rows run from the right (bit 4) shows the
// way it was drawn, as a picture and as a mask.
TEST(RawImages, RightToLeftTgaIsNotMirrored) {
  const std::vector<uint32_t> drawn = {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112};
  std::vector<uint8_t> tga = BuildTga(drawn, 3, 2, 24);
  // The same picture stored from the right: each stored row reversed.
  std::vector<uint8_t> fromRight = tga;
  // Moves whole pixels of 3 bytes, so the order of blue, green and red inside each one stays. Rows
  // are 9 bytes long: in the second stored row, the pixel at byte 33 goes to byte 27.
  for (size_t row = 0; row < 2; ++row) {
    for (size_t x = 0; x < 3; ++x) {
      std::copy_n(tga.begin() + static_cast<std::ptrdiff_t>(18 + row * 9 + (2 - x) * 3), 3,
                  fromRight.begin() + static_cast<std::ptrdiff_t>(18 + row * 9 + x * 3));
    }
  }
  fromRight[17] |= 0x10;
  int w, h, bpp;
  Pixels out = Decode(fromRight, kBorderNone, &w, &h, &bpp);
  ASSERT_TRUE(out);
  EXPECT_EQ(AsVector(out.get(), w, h), drawn);

  std::vector<uint8_t> mask(18 + 6);
  // The bytes set here are the image type 3 (grey levels), the width at 12, the height at 14, the
  // depth at 16 and the direction bit at 17.
  mask[2] = 3;
  mask[12] = 3;
  mask[14] = 2;
  mask[16] = 8;
  mask[17] = 0x10;
  const uint8_t stored[] = {6, 5, 4, 3, 2, 1};  // bottom row first, each from the right
  std::copy(std::begin(stored), std::end(stored), mask.begin() + 18);
  Mask m(DecodeMaskImage(mask.data(), mask.size(), &w, &h, &bpp));
  ASSERT_TRUE(m);
  // The stored rows are 6 5 4 and 3 2 1. Reversing each gives 4 5 6 and 1 2 3, and the one stored
  // last is the top row.
  EXPECT_EQ(std::vector<uint8_t>(m.get(), m.get() + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

// A TGA stored from the top (bit 5), or with an image id before its rows,
// shows the way it was drawn; one of runs or of colour-map indices is
// refused rather than shown as noise.
TEST(RawImages, TgaRowOrderAndIdAreRead) {
  const std::vector<uint32_t> drawn = {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112};
  const std::vector<uint8_t> tga = BuildTga(drawn, 3, 2, 24);
  std::vector<uint8_t> fromTop(tga.begin(), tga.begin() + 18);
  // Bit 5 says that the top row comes first, so the two stored rows of 9 bytes have to change
  // places as well.
  fromTop[17] |= 0x20;
  fromTop.insert(fromTop.end(), tga.begin() + 27, tga.end());  // the top row first
  fromTop.insert(fromTop.end(), tga.begin() + 18, tga.begin() + 27);
  std::vector<uint8_t> withId = tga;
  // Byte 0 is the length of the id that stands between the header and the rows; here the pixels
  // begin at 23 and not at 18.
  withId[0] = 5;
  withId.insert(withId.begin() + 18, {'h', 'e', 'l', 'l', 'o'});
  int w, h, bpp;
  for (const auto& file : {fromTop, withId}) {
    Pixels out = Decode(file, kBorderNone, &w, &h, &bpp);
    ASSERT_TRUE(out);
    EXPECT_EQ(AsVector(out.get(), w, h), drawn);
  }
  std::vector<uint8_t> runs = tga, indexed = tga;
  // Type 10 means run-length coded colour, and type 1 with a colour map means indices. Only header
  // bytes change, so the refusal has to come from reading them.
  runs[2] = 10;
  indexed[1] = 1;
  indexed[2] = 1;
  for (const auto& file : {runs, indexed}) EXPECT_FALSE(Decode(file, kBorderNone, &w, &h, &bpp));
  // The reason given for a refusal has to name the actual cause, so these checks look for its
  // words.
  EXPECT_NE(WhyPictureRefused(runs, nullptr).find("runs (RLE)"), std::string::npos);
  EXPECT_NE(WhyPictureRefused(indexed, nullptr).find("colour-map indices"), std::string::npos);
}

// --- border modes, destinations and masks ----------------------------------------

TEST(DecodeImageFileTest, BorderModes) {
  std::vector<uint32_t> px(12);
  // Every pixel has its own number, starting at 1, so each border pixel can be traced to the one
  // it repeats.
  for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);
  std::vector<uint8_t> file = EpaFromPixels(px, 4, 3);
  int w, h, bpp;
  Pixels none = Decode(file, kBorderNone, &w, &h, &bpp);
  ASSERT_TRUE(none);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(AsVector(none.get(), w, h), px);

  Pixels rep = Decode(file, kBorderRepeat, &w, &h, &bpp);
  ASSERT_TRUE(rep);
  ASSERT_EQ(w, 6);
  ASSERT_EQ(h, 5);
  const uint32_t* b = rep.get();
  EXPECT_EQ(b[0], px[0]);  // corners repeat the image corners
  EXPECT_EQ(b[5], px[3]);
  EXPECT_EQ(b[4 * 6], px[8]);
  EXPECT_EQ(b[4 * 6 + 5], px[11]);
  EXPECT_EQ(b[1 * 6 + 1], px[0]);  // interior shifted by one
  EXPECT_EQ(b[2 * 6 + 0], px[4]);  // left border repeats the left column
  EXPECT_EQ(b[0 * 6 + 2], px[1]);  // top border repeats the top row

  Pixels clear = Decode(file, kBorderTransparent, &w, &h, &bpp);
  ASSERT_TRUE(clear);
  // The bordered picture is 6 x 5. Columns 0 and 5 are the border and 1 and 4 the image's own
  // edge, and the rows go likewise, which leaves columns 2 and 3 of row 2 opaque.
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x) {
      // The border and the image's own edge ring are transparent; colours stay.
      bool opaque = x >= 2 && x <= 3 && y == 2;
      EXPECT_EQ(clear.get()[y * 6 + x] >> 24, opaque ? 0xFFu : 0u) << x << "," << y;
    }
  }
  // Only the alpha is cleared: the corner still carries the colour of the image's corner.
  EXPECT_EQ(clear.get()[0] & 0xFFFFFF, px[0] & 0xFFFFFF);
}

// Every format and shape gets the same border as the border routine puts
// round the plain decode: edge pixels repeated, corners included.
TEST(DecodeImageFileTest, BorderedDecodeMatchesTheBorderOfThePlainOne) {
  struct Case {
    const char* name;
    int width, height;
    int format;  // 0 EPA, 1 TGA 24, 2 TGA 32, 3 BMP 32
  };
  const Case cases[] = {
      {"1x1 epa", 1, 1, 0},   {"5x1 epa", 5, 1, 0},   {"1x4 tga", 1, 4, 1},   {"7x3 tga", 7, 3, 1},
      {"4x4 tga32", 4, 4, 2}, {"3x5 bmp32", 3, 5, 3}, {"64x9 epa", 64, 9, 0}, {"2x33 bmp", 2, 33, 3},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> px(static_cast<size_t>(c.width) * c.height);
    // Multiplying by a large odd number spreads the colours, so neighbouring pixels differ and a
    // border taken from the wrong row or column shows.
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    const std::vector<uint8_t> file = c.format == 0   ? EpaFromPixels(px, c.width, c.height)
                                      : c.format == 3 ? BuildBmp(px, c.width, c.height, 32)
                                                      : BuildTga(px, c.width, c.height, c.format == 1 ? 24 : 32);
    int w = 0, h = 0, bpp = 0;
    Pixels plain = Decode(file, kBorderNone, &w, &h, &bpp);
    ASSERT_TRUE(plain) << c.name;
    // Built before the next decode, which overwrites w and h with the bordered size. The plain
    // size is what this call needs.
    Pixels expected(AddImageBorder(plain.get(), w, h));
    ASSERT_TRUE(expected) << c.name;
    Pixels got = Decode(file, kBorderRepeat, &w, &h, &bpp);
    ASSERT_TRUE(got) << c.name;
    ASSERT_EQ(w, c.width + 2) << c.name;
    ASSERT_EQ(h, c.height + 2) << c.name;
    EXPECT_EQ(AsVector(got.get(), w, h), AsVector(expected.get(), w, h)) << c.name;
  }
}

TEST(DecodeImageFileTest, DestinationIsUsedWhenLargeEnough) {
  std::vector<uint8_t> file = EpaFromPixels({1, 2, 3, 4}, 2, 2);
  // Sixteen pixels are exactly enough: a 2 x 2 picture with a border of one pixel on each side is
  // 4 x 4.
  std::vector<uint32_t> dest(16, 0xDEAD);
  uint32_t* got =
      DecodeImageFile(kBorderRepeat, file.data(), file.size(), nullptr, nullptr, nullptr, dest.data(), dest.size() * 4);
  EXPECT_EQ(got, dest.data());
  // Index 5 is row 1, column 1 of the 4 x 4 result, where the picture itself starts.
  EXPECT_EQ(dest[5], 1u);
  // One pixel too small, at 60 bytes where 64 are needed. The decoder then allocates its own block
  // and does not fail.
  got = DecodeImageFile(kBorderRepeat, file.data(), file.size(), nullptr, nullptr, nullptr, dest.data(), 15 * 4);
  ASSERT_NE(got, nullptr);
  EXPECT_NE(got, dest.data());
  // Only this second result belongs to the decoder. The first one was the vector's own storage and
  // must not be freed here.
  FreeImagePixels(got);
}

TEST(DecodeImageFileTest, DifferentialWithoutItsBaseFails) {
  EpaImageDesc desc;
  desc.kind = 2;
  desc.width = 1;
  desc.height = 1;
  desc.baseName = "missing.epa";
  desc.planes = {1, 2, 3, 4};
  std::vector<uint8_t> file = BuildEpa(desc);
  // A single buffer is passed, so the base cannot be supplied, and a difference alone must not
  // pass for a finished picture.
  EXPECT_FALSE(Decode(file, 0, nullptr, nullptr, nullptr));
}

TEST(MaskImages, IndexBytesTopRowFirst) {
  const std::vector<uint8_t> greys = {0,   10,  20,  30,  40,  45, 50, 60, 70, 80, 90, 95,
                                      100, 150, 200, 250, 255, 5,  1,  2,  3,  4,  6,  7};
  // The tool's TGA holds the grey levels themselves.
  std::vector<uint8_t> tga = ReadDataFile("gray8.tga");
  int w = 0, h = 0, bpp = 0;
  Mask m(DecodeMaskImage(tga.data(), tga.size(), &w, &h, &bpp));
  ASSERT_TRUE(m);
  EXPECT_EQ(w, 6);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(bpp, 8);
  EXPECT_EQ(std::vector<uint8_t>(m.get(), m.get() + 24), greys);

  // Its BMP holds palette indices: the mask is the index, not the colour.
  std::vector<uint8_t> bmp = ReadDataFile("gray8.bmp");
  // Resetting the owner frees the mask of the file before.
  m.reset(DecodeMaskImage(bmp.data(), bmp.size(), &w, &h, &bpp));
  ASSERT_TRUE(m);
  ASSERT_EQ(w * h, 24);
  for (int i = 0; i < 24; ++i) {
    uint8_t index = m.get()[i];
    // The palette starts at byte 54 with 4 bytes an entry. Looking each index up there has to give
    // the grey level, which shows that the mask holds the index itself.
    EXPECT_EQ(bmp[54 + 4 * index], greys[i]) << i;  // blue byte of the palette entry
  }

  // An indexed EPA gives its index plane; a 32-bit one a mask of zeros.
  EpaImageDesc desc;
  desc.colourType = 4;
  desc.width = 2;
  desc.height = 2;
  // Four indices, then four alphas. The mask takes only the first plane, so the ones must not
  // appear in it.
  desc.planes = {9, 8, 7, 6, 1, 1, 1, 1};
  std::vector<uint8_t> epa = BuildEpa(desc);
  m.reset(DecodeMaskImage(epa.data(), epa.size(), &w, &h, &bpp));
  ASSERT_TRUE(m);
  EXPECT_EQ(std::vector<uint8_t>(m.get(), m.get() + 4), (std::vector<uint8_t>{9, 8, 7, 6}));
  // A 32-bit EPA has no index plane, yet it is not refused: the mask has the right size and is
  // zero throughout.
  std::vector<uint8_t> full = EpaFromPixels({5, 6, 7}, 3, 1);
  m.reset(DecodeMaskImage(full.data(), full.size(), &w, &h, &bpp));
  ASSERT_TRUE(m);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(std::vector<uint8_t>(m.get(), m.get() + 3), (std::vector<uint8_t>{0, 0, 0}));

  // 24-bit files and thumbnails are not masks.
  std::vector<uint8_t> rgb = ReadDataFile("rgb24.bmp");
  EXPECT_FALSE(Mask(DecodeMaskImage(rgb.data(), rgb.size(), &w, &h, &bpp)));
  std::vector<uint8_t> thumb = BuildThumb({1}, 1, 1);
  EXPECT_FALSE(Mask(DecodeMaskImage(thumb.data(), thumb.size(), &w, &h, &bpp)));
  // One byte short of its last row, an indexed BMP must be refused as a mask too.
  std::vector<uint8_t> cut(bmp.begin(), bmp.end() - 1);
  EXPECT_FALSE(Mask(DecodeMaskImage(cut.data(), cut.size(), &w, &h, &bpp)));
}

}  // namespace
