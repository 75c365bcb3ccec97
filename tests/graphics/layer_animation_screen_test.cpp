// Layers animated by ANM files of every version, as a game makes them from
// definitions, read back from the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/anim_objects.h"
#include "graphics/layer_animation.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "support/anm_writer.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/result_digests.h"

namespace {

using testing_support::AnmWriter;

using AnimatedLayers = layertest::LayerSceneTest;

bool Near(uint32_t a, uint32_t b) { return gltest::NearColour(a, b, 2, false); }

// Frame 1 draws the file's red tile into the layer's blue image, frame 2
// moves the layer 200 pixels in one tween frame, then the stream loops on a
// random jump that always goes back to a wait.
TEST_F(AnimatedLayers, EveryVersionDrawsMovesAndLoops) {
  WriteImage("base.epa", 16, 16, 0xFF0000FFu);
  WriteImage("tile.epa", 8, 8, 0xFFFF0000u);
  for (int version = 1; version <= 4; ++version) {
    SCOPED_TRACE(version);
    const std::string file = "v" + std::to_string(version) + ".anm";
    AnmWriter w(version);
    w.Image(0, "tile.epa");
    w.Stream(0, {6, 0, 0, 0, 8, 8, 0, 0,  // 0: copy the tile to (0, 0)
                 7, 200, 0, 17,           // 32: move
                 5, 34,                   // 48: wait two frames
                 4, 100, 48,              // 56: back to the wait
                 0});
    game_.WriteFile("graph/" + file, w.Build());
    WriteDef("layer" + std::to_string(version),
             "src = base.epa\r\nxpos = 0\r\nypos = " + std::to_string(20 * version) + "\r\nanime = " + file + "\r\n");
    const uint32_t id = static_cast<uint32_t>(version);
    ASSERT_NE(CreateNamedObject(("layer" + std::to_string(version)).c_str(), 0, static_cast<int32_t>(id), 0), 0);
    GraphicObject* o = FindObjectById(static_cast<int32_t>(id));
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->anim[0], nullptr);
    EXPECT_EQ(o->anim[0]->data.kind, version);
    EXPECT_EQ(o->anim[0]->noImageCommands, 0);
    if (version > 1) PlayObjectAnimTrack(o, 1);  // files with tracks wait for one
    EXPECT_EQ(o->anim[0]->PlayerCount(), 1);
  }
  for (int frame = 0; frame < 8; ++frame) RedrawScreen(0);
  for (int version = 1; version <= 4; ++version) {
    const int top = 20 * version;
    EXPECT_TRUE(Near(gltest::ReadPixel(203, top + 3), 0xFFFF0000u)) << version;
    EXPECT_TRUE(Near(gltest::ReadPixel(212, top + 12), 0xFF0000FFu)) << version;
    EXPECT_TRUE(Near(gltest::ReadPixel(4, top + 4), 0xFF000000u)) << version;
    EXPECT_EQ(FindObjectById(version)->anim[0]->PlayerCount(), 1) << "still looping";
  }
  EXPECT_TRUE(testing_support::ScreenMatches("tests/graphics/screen_digests.txt", "four layers after eight frames"));
}

// A redraw after skipped frames first steps the animations once for each
// of them: a move over ten frames goes as far in one redraw that catches up
// two frames as in three plain ones.
TEST_F(AnimatedLayers, ARedrawCatchesUpTheSkippedFramesFirst) {
  WriteImage("base.epa", 16, 16, 0xFF0000FFu);
  AnmWriter w(1);
  w.Stream(0, {7, 200, 0, 170, 0});  // 200 pixels to the right over ten frames
  game_.WriteFile("graph/slide.anm", w.Build());
  WriteDef("slider", "src = base.epa\r\nxpos = 0\r\nypos = 0\r\nanime = slide.anm\r\n");
  ASSERT_NE(CreateNamedObject("slider", 0, 1, 0), 0);
  auto leftEdge = [] {
    const std::vector<uint32_t> row = gltest::ReadBack(0, 8, 400, 1);
    for (int x = 0; x < 400; ++x) {
      if (Near(row[x], 0xFF0000FFu)) return x;
    }
    return -1;
  };
  RedrawScreen(0);
  const int afterOne = leftEdge();
  RedrawScreen(0);
  RedrawScreen(0);
  const int afterThree = leftEdge();
  RedrawScreen(2);
  const int afterSix = leftEdge();
  EXPECT_GT(afterOne, 0);
  EXPECT_EQ(afterThree, 3 * afterOne);
  EXPECT_EQ(afterSix, 6 * afterOne);
}

}  // namespace
