// Rectangles from script operands that clip to nothing: every copy, fill and
// blend asks ClipBlockCopy first and draws only when it says something remains.
#include <gtest/gtest.h>

#include <climits>

#include "graphics/pixel_effects.h"

namespace {

TEST(GuardCases, RectanglesThatClipToNothingAreRefused) {
  struct Case {
    const char* what;
    int dx, dy, sx, sy, width, height;
  } cases[] = {
      // Destination and source are 8 x 6.
      {"starts on the bottom edge", 0, 6, 0, 0, 4, 3},
      {"ends on the top edge", 0, -3, 0, 0, 4, 3},
      {"source starts on its bottom edge", 0, 0, 0, 6, 4, 3},
      {"source ends on its top edge", 0, 0, 0, -3, 4, 3},
      {"starts on the right edge", 8, 0, 0, 0, 4, 3},
      {"ends on the left edge", -4, 0, 0, 0, 4, 3},
      {"wholly right of the destination, rows remain", 20, 1, 0, 0, 4, 3},
      {"wholly below the destination, columns remain", 1, 20, 0, 0, 4, 3},
      {"zero height", 1, 1, 0, 0, 4, 0},
      {"negative height", 1, 1, 0, 0, 4, -2},
      {"negative position past the width", INT_MIN, 0, 0, 0, INT_MAX, 3},
  };
  for (const Case& c : cases) {
    int dx = c.dx, dy = c.dy, sx = c.sx, sy = c.sy, w = c.width, h = c.height;
    EXPECT_FALSE(ClipBlockCopy(8, 6, dx, dy, 8, 6, sx, sy, w, h)) << c.what;
  }
  // One row left at the bottom is still a copy.
  int dx = 0, dy = 5, sx = 0, sy = 0, w = 4, h = 3;
  ASSERT_TRUE(ClipBlockCopy(8, 6, dx, dy, 8, 6, sx, sy, w, h));
  EXPECT_EQ(h, 1);
  EXPECT_EQ(w, 4);
}

}  // namespace
