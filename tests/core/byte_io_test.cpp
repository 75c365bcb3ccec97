/*
 * Exercises a bounds-checked little-endian reader and the matching writer. A read delivers a whole
 * field and advances, or returns false and leaves the position alone, so callers must test each
 * result. The writer appends to its own buffer or to a vector passed in, and can patch bytes
 * already written.
 */
#include "core/byte_io.h"

#include <gtest/gtest.h>

TEST(ByteReader, ReadsLittleEndianFields) {
  const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F};
  ByteReader r(bytes, sizeof bytes);
  uint32_t u = 0;
  int16_t s = 0;
  uint16_t pad = 0;
  float f = 0;
  ASSERT_TRUE(r.U32(u));
  EXPECT_EQ(u, 0x04030201u);
  ASSERT_TRUE(r.I16(s));
  // The bytes FE FF form 0xFFFE, which is -2 as a signed 16-bit value.
  EXPECT_EQ(s, -2);
  ASSERT_TRUE(r.U16(pad));
  ASSERT_TRUE(r.F32(f));
  EXPECT_FLOAT_EQ(f, 1.0f);
  EXPECT_TRUE(r.AtEnd());
}

TEST(ByteReader, ReadPastEndFailsAndKeepsPosition) {
  const uint8_t bytes[] = {1, 2, 3};
  ByteReader r(bytes, sizeof bytes);
  uint32_t u = 0xDEADBEEF;
  EXPECT_FALSE(r.U32(u));
  EXPECT_EQ(u, 0xDEADBEEFu);
  EXPECT_EQ(r.Position(), 0u);
  EXPECT_FALSE(r.Skip(4));
  EXPECT_TRUE(r.Skip(3));
  uint8_t b;
  EXPECT_FALSE(r.U8(b));
  EXPECT_FALSE(r.Seek(4));
  ByteReader sub;
  EXPECT_TRUE(r.Seek(1));
  // From position 1 only two of the three bytes remain.
  EXPECT_FALSE(r.Sub(3, sub));
  ASSERT_TRUE(r.Sub(2, sub));
  EXPECT_EQ(sub.Size(), 2u);
}

TEST(ByteReader, NullBufferIsEmpty) {
  ByteReader r(nullptr, 100);
  uint8_t b;
  EXPECT_EQ(r.Size(), 0u);
  EXPECT_FALSE(r.U8(b));
}

TEST(ByteReader, FixedStringStopsAtZeroOrFieldEnd) {
  const uint8_t bytes[] = {'A', 'B', 0, 'X', 'C', 'D', 'E', 'F'};
  ByteReader r(bytes, sizeof bytes);
  std::string s;
  ASSERT_TRUE(r.FixedString(4, s));
  EXPECT_EQ(s, "AB");
  // Starts at the C: the first read consumed its whole field of 4, including the byte after the
  // zero.
  ASSERT_TRUE(r.FixedString(4, s));
  EXPECT_EQ(s, "CDEF");
  EXPECT_FALSE(r.FixedString(1, s));
}

TEST(ByteWriter, WritesFieldsAndPatches) {
  ByteWriter w;
  w.U32(0);
  w.I16(-1);
  w.FixedString("LONGNAME", 4);
  w.FixedString("ab", 4);
  EXPECT_TRUE(w.PatchU32(0, 0x11223344));
  // 14 bytes are written, so offset 11 has room for only 3 of the 4.
  EXPECT_FALSE(w.PatchU32(w.Size() - 3, 1));
  const std::vector<uint8_t> expected = {0x44, 0x33, 0x22, 0x11, 0xFF, 0xFF, 'L', 'O', 'N', 0, 'a', 'b', 0, 0};
  EXPECT_EQ(w.Bytes(), expected);
}

TEST(ByteWriter, ReservingRoomKeepsWhatIsWritten) {
  std::vector<uint8_t> out = {9};
  ByteWriter w(&out);
  w.Reserve(100);
  // The room comes on top of the byte already there: 1 + 100 = 101.
  EXPECT_GE(out.capacity(), 101u);
  EXPECT_EQ(w.Size(), 1u);
  w.U16(0x0201);
  w.Reserve(0);
  EXPECT_EQ(out, (std::vector<uint8_t>{9, 1, 2}));
}
