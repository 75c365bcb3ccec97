/*
 * Runs tables of desktop sizes and window positions through two placement functions, checking both
 * the returned flag and the coordinates left in the in/out arguments. A position that is kept
 * comes back unchanged with false; a rejected one is replaced by a computed position and gives
 * true. The last test covers packing a position into 32 bits.
 */
#include "app/window_placement.h"

#include <gtest/gtest.h>

#include "system_data/settings.h"

namespace {

struct Case {
  int32_t desktopRight, desktopBottom, x, y;
  bool moved;
  int32_t outX, outY;
};

using PlaceFn = bool (*)(const platform::WindowRect&, int32_t*, int32_t*);

template <size_t N>
void CheckPlacement(PlaceFn place, const Case (&cases)[N]) {
  for (const Case& c : cases) {
    // Copies, because the call writes through its pointers while the failure messages still print
    // the input.
    int32_t x = c.x, y = c.y;
    EXPECT_EQ(place({0, 0, c.desktopRight, c.desktopBottom}, &x, &y), c.moved) << c.x << "," << c.y;
    EXPECT_EQ(x, c.outX) << c.x << "," << c.y;
    EXPECT_EQ(y, c.outY) << c.x << "," << c.y;
  }
}

TEST(WindowPlacement, StartupRecentresOffDesktopPositions) {
  const Case cases[] = {
      {1920, 1080, 5000, 100, true, 320, 144},
      {1920, 1080, 100, 50, false, 100, 50},
      {1920, 1080, -1, 50, true, 320, 144},
      {1920, 1080, 100, -1, true, 320, 144},
      {1920, 1080, 1920, 50, true, 320, 144},  // the right edge is outside
      {1920, 1080, 1919, 1079, false, 1919, 1079},
      {1920, 1080, 0, 0, false, 0, 0},
      {1920, 1080, 10, 1080, true, 320, 144},
      {1024, 600, 3000, 0, true, 0, 0},  // smaller than the screen: never negative
      {1281, 721, -5, 0, true, 0, 0},
  };
  CheckPlacement(&PlaceStartupWindow, cases);
}

// On the left the limit is -1280: that x is kept and -1281 is replaced. A negative y is refused
// already at -1.
TEST(WindowPlacement, LeavingFullScreenAllowsPartlyLeftWindows) {
  const Case cases[] = {
      {1920, 1080, -1280, 10, false, -1280, 10},
      {1920, 1080, -1300, 10, true, 320, 180},
      {1920, 1080, 100, -1, true, 320, 180},
      {1920, 1080, 1920, 10, true, 320, 180},
      {1920, 1080, 0, 0, false, 0, 0},
      {800, 600, 900, 0, true, 0, 0},
      {1920, 1080, 1919, 1079, false, 1919, 1079},
      {1920, 1080, 10, 1080, true, 320, 180},
      {1920, 1080, -1281, 10, true, 320, 180},
  };
  CheckPlacement(&PlaceAfterFullscreen, cases);
}

TEST(WindowPlacement, PackedPositionKeepsSigns) {
  // x takes the high 16 bits and y the low 16, so -1300 is stored as 0xFAEC and needs sign
  // extension when read back.
  uint32_t p = PackWindowPos(-1300, 25);
  EXPECT_EQ(WindowPosX(p), -1300);
  EXPECT_EQ(WindowPosY(p), 25);
  EXPECT_EQ(PackWindowPos(320, 144), (320u << 16) | 144u);
}

}  // namespace
