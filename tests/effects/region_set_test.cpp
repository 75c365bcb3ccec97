/*
 * Checks how a region set merges two lists of valued rectangles into a third list of pieces that
 * do not overlap. Rectangles go into lists 1 and 2, the overlaps are built, and the pieces are
 * read back from list 3. Fixed layouts pin the order and edges of the pieces, a ramp pins the
 * corner values, and pseudo-random sets are compared with a point-by-point sum of the inputs.
 */
#include "effects/region_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/shared_routines.h"

namespace {

// Takes its corners as x0, y0, x1, y1, while RegionRect stores both x edges before both y edges,
// hence the reordering. All four corners get v, so the rectangle is flat.
RegionRect R(float x0, float y0, float x1, float y1, float v) {
  return RegionRect{x0, x1, y0, y1, v, v, v, v, nullptr, 0};
}

// List 3 holds results only once the overlaps are built, and the cursors are rewound so that
// reading starts at its first piece; a null from Next ends it.
std::vector<RegionRect> Output(RegionSet& s) {
  s.BuildOverlaps();
  s.ResetCursors();
  std::vector<RegionRect> out;
  while (const RegionRect* r = s.Next(3)) out.push_back(*r);
  return out;
}

float Area(const RegionRect& r) { return (r.x1 - r.x0) * (r.y1 - r.y0); }

TEST(RegionSets, EdgeCases) {
  {
    SCOPED_TRACE("touching edges do not overlap");
    RegionSet s;
    s.Add(1, R(0, 0, 10, 10, 100));
    s.Add(2, R(10, 0, 20, 10, 100));
    const auto out = Output(s);
    ASSERT_EQ(out.size(), 2u);
    // The shared edge x = 10 has no area, so neither value becomes the sum, 200.
    for (const RegionRect& r : out) EXPECT_FLOAT_EQ(r.tl, 100);
  }
  {
    SCOPED_TRACE("a rectangle covered whole leaves only the intersection");
    RegionSet s;
    s.Add(1, R(2, 2, 8, 8, 200));
    s.Add(2, R(0, 0, 10, 10, 100));
    const auto out = Output(s);
    // The intersection, capped at 255, and the ring of list 2 around it.
    float capped = 0, rest = 0;
    // 200 + 100 would be 300, so the 6 by 6 intersection is recognised by the cap, 255.
    for (const RegionRect& r : out) {
      if (r.tl == 255)
        capped += Area(r);
      else
        rest += Area(r);
    }
    EXPECT_FLOAT_EQ(capped, 36);
    EXPECT_FLOAT_EQ(rest, 100 - 36);
    EXPECT_EQ(out.front().tl, 255);
  }
  {
    SCOPED_TRACE("list 2 empty copies list 1");
    RegionSet s;
    s.Add(1, R(0, 0, 10, 10, 7));
    s.Add(1, R(20, 0, 30, 10, 9));
    const auto out = Output(s);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_FLOAT_EQ(out[0].tl, 7);
    EXPECT_FLOAT_EQ(out[1].x0, 20);
  }
  {
    SCOPED_TRACE("a hole in the middle gives four pieces");
    RegionSet s;
    s.Add(1, R(0, 0, 30, 30, 10));
    s.Add(2, R(10, 10, 20, 20, 10));
    const auto out = Output(s);
    // Intersection, then list 1's four pieces, then nothing of list 2.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_FLOAT_EQ(out[0].tl, 20);
    // Left and right take the full height and top and bottom only the columns 10 to 20 between
    // them, so the corners of the ring are not counted twice.
    const RegionRect left = out[1], right = out[2], top = out[3], bottom = out[4];
    EXPECT_EQ((std::vector<float>{left.x0, left.x1, left.y0, left.y1}), (std::vector<float>{0, 10, 0, 30}));
    EXPECT_EQ((std::vector<float>{right.x0, right.x1, right.y0, right.y1}), (std::vector<float>{20, 30, 0, 30}));
    EXPECT_EQ((std::vector<float>{top.x0, top.x1, top.y0, top.y1}), (std::vector<float>{10, 20, 0, 10}));
    EXPECT_EQ((std::vector<float>{bottom.x0, bottom.x1, bottom.y0, bottom.y1}), (std::vector<float>{10, 20, 20, 30}));
  }
}

TEST(RegionSets, CornerValuesInterpolate) {
  // The parent's value is 10x + 10y, so the child's top left at (5, 0) is 50 and its bottom right
  // at (10, 5) is 150.
  const RegionRect parent{0, 10, 0, 10, 0, 100, 100, 200, nullptr, 3};
  RegionRect r{5, 10, 0, 5, 0, 0, 0, 0, nullptr, 0};
  InterpolateRegionCorners(parent, &r);
  EXPECT_FLOAT_EQ(r.tl, 50);
  EXPECT_FLOAT_EQ(r.tr, 100);
  EXPECT_FLOAT_EQ(r.bl, 100);
  EXPECT_FLOAT_EQ(r.br, 150);
  // Pieces cut from a ramp keep the ramp.
  RegionSet s;
  // The value equals x along this ramp, and list 2 adds 0, so the intersection too must run from
  // 40 to 60.
  s.Add(1, RegionRect{0, 100, 0, 10, 0, 100, 0, 100, nullptr, 0});
  s.Add(2, R(40, 0, 60, 10, 0));
  for (const RegionRect& piece : Output(s)) {
    EXPECT_FLOAT_EQ(piece.tl, piece.x0);
    EXPECT_FLOAT_EQ(piece.tr, piece.x1);
  }
}

// Random sets: the pieces never overlap, cover what the inputs cover, and
// carry the sum of the inputs' values where they overlapped.
TEST(RegionSets, PiecesAreDisjointAndCoverTheInputs) {
  // The fixed seed gives the same rectangles on every run, so a failing round can be repeated.
  uint32_t seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    // Yields 0 to n - 1, from the upper bits because the low bits of such a generator repeat
    // quickly.
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int round = 0; round < 40; ++round) {
    RegionSet s;
    std::vector<RegionRect> in1, in2;
    for (int list = 1; list <= 2; ++list) {
      const int count = 1 + next(4);
      for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(next(30)), y = static_cast<float>(next(5));
        // Rectangles of one list do not overlap each other, as the screen
        // effect's pieces never do: each lives in its own row.
        const float row = static_cast<float>(i * 40);
        // A rectangle ends at most 4 + 1 + 19 = 24 below its row's start, well inside the 40
        // between rows. The values are 50 and 100, so a sum reaches 150 and the cap never applies.
        RegionRect r = R(x, row + y, x + 1 + next(20), row + y + 1 + next(20), static_cast<float>(list * 50));
        s.Add(list, r);
        (list == 1 ? in1 : in2).push_back(r);
      }
    }
    const auto out = Output(s);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 60; ++x) {
        // Edges lie on whole numbers, so a sample at a pixel's centre is never on one.
        const float px = x + 0.5f, py = y + 0.5f;
        auto inside = [&](const RegionRect& r) { return px >= r.x0 && px < r.x1 && py >= r.y0 && py < r.y1; };
        float want = 0;
        bool covered = false;
        for (const auto& r : in1) {
          if (inside(r)) want += r.tl, covered = true;
        }
        for (const auto& r : in2) {
          if (inside(r)) want += r.tl, covered = true;
        }
        int hits = 0;
        float got = 0;
        for (const auto& r : out) {
          if (inside(r)) ++hits, got = r.tl;
        }
        // Two hits would mean overlapping pieces, and none on a covered point a gap.
        ASSERT_EQ(hits, covered ? 1 : 0) << round << " at " << x << "," << y;
        if (covered) {
          // Comparing one corner is enough because flat inputs give flat pieces.
          ASSERT_FLOAT_EQ(got, want);
        }
      }
    }
  }
}

TEST(RegionSets, ClearingEmptiesEveryList) {
  RegionSet s;
  s.Add(1, R(0, 0, 1, 1, 1));
  s.Add(2, R(0, 0, 1, 1, 1));
  // Adding to list 0 clears the set, whatever the rectangle holds; otherwise the two equal squares
  // would leave one piece.
  s.Add(0, RegionRect{});
  EXPECT_TRUE(Output(s).empty());
  s.Add(7, R(0, 0, 1, 1, 1));  // no such list
  EXPECT_TRUE(Output(s).empty());
}

}  // namespace
