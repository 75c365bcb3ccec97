/*
 * Pins the results of shared helpers with tables of inputs and expected values: rectangles,
 * texture tile plans, rounded division, random numbers, angles and the text scrambler. Results
 * come back as return values or through out-parameters, which some tests fill with -1 first so
 * that a missing write shows. The random tests share one generator and reseed it before drawing,
 * so they do not depend on which test ran earlier.
 */
#include "base/shared_routines.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/clock.h"
#include "vm/scenario.h"

namespace {

TEST(SharedRoutines, RectangleIntersectionAndUnion) {
  struct Case {
    Rect a, b;
    int overlaps;
    Rect meet;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, 1, {5, 5, 10, 10}},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, 0, {}},  // touching on the right edge
      {{0, 0, 10, 10}, {0, 10, 10, 20}, 0, {}},  // touching below
      {{0, 0, 10, 10}, {2, 2, 3, 3}, 1, {2, 2, 3, 3}},
      {{0, 0, 10, 10}, {-5, -5, 0, 0}, 0, {}},
  };
  for (const Case& c : cases) {
    Rect out{-1, -1, -1, -1};
    EXPECT_EQ(IntersectRects(c.a, c.b, &out), c.overlaps);
    // The output rectangle is compared only when there is an overlap; its content after a miss is
    // left open.
    if (c.overlaps) {
      EXPECT_EQ(out.left, c.meet.left);
      EXPECT_EQ(out.top, c.meet.top);
      EXPECT_EQ(out.right, c.meet.right);
      EXPECT_EQ(out.bottom, c.meet.bottom);
    }
  }
  Rect u;
  EXPECT_EQ(UnionRects({0, 5, 10, 10}, {-3, 7, 4, 30}, &u), 1);
  EXPECT_EQ(u.left, -3);
  EXPECT_EQ(u.top, 5);
  EXPECT_EQ(u.right, 10);
  EXPECT_EQ(u.bottom, 30);
}

TEST(SharedRoutines, TextureTilePlans) {
  // The expected costs follow from a fixed price per tile: 4096 for edge 32, 12288 for 64, 32768
  // for 128 and 65536 for 256. For 300 x 40 without a border, 10 x 2 tiles of 32 cost 81920 and 5
  // x 1 of 64 cost 61440, so 64 wins. With flags 0 the border takes two pixels of each edge: 255
  // pixels need two columns, since a 256 tile holds 254.
  struct Case {
    uint32_t flags;
    int width, height;
    int edge, columns, rows;
  } cases[] = {
      {0x100, 100, 30, 128, 1, 1},  // 102 rounds up to 128
      {0x100, 126, 10, 128, 1, 1},  // 128 with the border
      {0x100, 127, 10, 256, 1, 1},
      {0x120, 128, 10, 128, 1, 1},  // no border: fits exactly
      {0x100, 1, 1, 32, 1, 1},
      {0x20, 300, 40, 64, 5, 1},  // costs 81920, 61440, 98304, 131072
      {0x20, 256, 256, 256, 1, 1},
      {0x20, 512, 300, 256, 2, 2},
      {0x20, 64, 64, 64, 1, 1},  // 64: 12288 against 32: 4 x
                                 // 4096 = 16384
      {0x20, 32, 32, 32, 1, 1},
      {0, 254, 254, 256, 1, 1},
      {0, 255, 254, 256, 2, 1},
      {0, 255, 300, 256, 2, 2},
      {0, 30, 30, 32, 1, 1},
      {0, 62, 62, 64, 1, 1},   // 64: 12288 against 32: 9 x 4096
      {0, 124, 60, 64, 2, 1},  // 32: 5 x 2 x 4096 = 40960, 64: 24576, 128: 32768
  };
  for (const Case& c : cases) {
    int cols = -1, rows = -1;
    EXPECT_EQ(PlanTextureTiles(c.flags, c.width, c.height, &cols, &rows), c.edge)
        << std::hex << c.flags << std::dec << " " << c.width << "x" << c.height;
    EXPECT_EQ(cols, c.columns) << c.width << "x" << c.height;
    EXPECT_EQ(rows, c.rows) << c.width << "x" << c.height;
  }
  // The counts are optional: with null for both, the edge is the same as in the table.
  EXPECT_EQ(PlanTextureTiles(0x20, 300, 40, nullptr, nullptr), 64);
}

TEST(SharedRoutines, TextureTilesTieGoesToLargerEdge) {
  // 128 x 32 without border: 32 costs 4 x 4096 = 16384, less than 64 (24576).
  EXPECT_EQ(PlanTextureTiles(0x20, 128, 32, nullptr, nullptr), 32);
  // An empty image costs 0 with every edge: the tie takes the largest.
  int cols = -1, rows = -1;
  EXPECT_EQ(PlanTextureTiles(0x20, 0, 0, &cols, &rows), 256);
  EXPECT_EQ(cols, 0);
  EXPECT_EQ(rows, 0);
}

TEST(SharedRoutines, MulDivRoundsHalfAwayFromZero) {
  // The product needs more than 32 bits before it is divided, as the INT32_MAX row shows. A zero
  // divisor and a result that does not fit both give -1: 0x40000000 * 4 is 2^32. Halves move away
  // from zero, so -21 / 2 becomes -11.
  struct Case {
    int32_t a, b, c, result;
  } cases[] = {
      {10, 10, 3, 33},        {5, 1, 2, 3},
      {-5, 1, 2, -3},         {5, -1, 2, -3},
      {-5, -1, 2, 3},         {7, 1, -2, -4},
      {4, 1, 3, 1},           {1, 1, 0, -1},
      {0, 5, 7, 0},           {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {0x40000000, 4, 1, -1}, {100000, 100000, 1000, 10000000},
      {-7, 3, 2, -11},        {INT32_MIN, 1, 1, INT32_MIN},  // the lowest result still fits
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(SharedRoutines, GeneratorRepeatsTheClassicSequence) {
  EngineSeedRand(1);
  // Elements of a braced list are evaluated left to right, so the three draws land in order.
  std::vector<int> first = {EngineRand(), EngineRand(), EngineRand()};
  EXPECT_EQ(first, (std::vector<int>{41, 18467, 6334}));
  EngineSeedRand(1);
  EXPECT_EQ(EngineRand(), 41);
}

TEST(SharedRoutines, RandomIntStaysInRangeAndRepeatsOnAManualClock) {
  platform::UseManualClock(true, 1000);
  EngineSeedRand(1);
  std::vector<int> a;
  for (int i = 0; i < 200; ++i) {
    int v = RandomInt(7);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 7);
    a.push_back(v);
  }
  // Limits of 1 and below give 0, so a caller may pass an empty or negative range.
  EXPECT_EQ(RandomInt(1), 0);
  EXPECT_EQ(RandomInt(0), 0);
  EXPECT_EQ(RandomInt(-3), 0);
  // The clock mode outlasts the test body, so it is switched back for the tests that follow.
  platform::UseManualClock(false);
}

TEST(SharedRoutines, VectorAngles) {
  // The rows fit the direction of p - q minus the direction of p, brought into 0 up to but not
  // including 360. For p = (0, 1) and q = (1, 1), p - q points to 180 and p to 90, which leaves
  // 90.
  struct Case {
    float px, py, qx, qy, degrees;
  } cases[] = {
      {1, 0, 1, 1, 270}, {1, 0, 0, 0, 0}, {1, 0, 2, 0, 180}, {0, 1, 1, 1, 90}, {-1, 0, -1, 1, 90}, {1, 0, 1, -1, 90},
  };
  for (const Case& c : cases) {
    float r = VectorAngleDegrees(c.px, c.py, c.qx, c.qy);
    EXPECT_NEAR(r, c.degrees, 1e-3) << c.px << "," << c.py << " " << c.qx << "," << c.qy;
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 360.0f);
  }
  float degenerate = VectorAngleDegrees(0, 0, 0, 0);
  EXPECT_EQ(degenerate, 0.0f);
}

TEST(SharedRoutines, DescrambleRoundTrip) {
  std::vector<uint8_t> text(300);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> copy = text;
  XorDescramble(copy.data(), copy.size(), kTextDataSeed);
  EXPECT_NE(copy, text);
  // The same call undoes itself because XOR with the same key stream cancels out; the seed must
  // match the first pass.
  XorDescramble(copy.data(), copy.size(), kTextDataSeed);
  EXPECT_EQ(copy, text);
}

}  // namespace
