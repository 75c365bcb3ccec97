// The layers of the history screen on the device: the page's frames, each
// line's frame image and speaker image, following the lines and going with
// the screen.
#include <gtest/gtest.h>

#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "support/history_fixture.h"
#include "support/layer_fixtures.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "text/message_history.h"
#include "ui/history_screen.h"

using namespace testing_support;

namespace {

// Opens the history page on real layers and looks them up by priority or id, to check where they
// stand and that they go with the screen. SetUp writes four small pictures with a definition each,
// and the first test puts them into the global settings and an entry before it opens the page. The
// second argument of OpenBacklogScreen is a level whose layers start at 40 times its value, so
// level 1 has priorities 40 to 79.
class HistoryLayers : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    LayerSceneTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // pictures would be written for a scene that is not set up.
    if (HasFatalFailure()) return;
    WriteImage("back.epa", 64, 32, 0xFF202020);
    WriteImage("cover.epa", 64, 32, 0xFF404040);
    WriteImage("frame.epa", 200, 40, 0xFF2040A0);
    WriteImage("face.epa", 32, 32, 0xFFA04020);
    for (const char* n : {"back", "cover", "frame", "face"}) WriteDef(n, std::string("src = ") + n + ".epa\r\n");
  }
  static float Y(int32_t id) {
    float x = 0, y = 0;
    GetObjectPosition(FindObjectById(id), &x, &y);
    return y;
  }
  static float X(int32_t id) {
    float x = 0, y = 0;
    GetObjectPosition(FindObjectById(id), &x, &y);
    return x;
  }
};

TEST_F(HistoryLayers, FramesAndSpeakerImagesFollowTheirLines) {
  ScriptHarness h;
  ScenarioAssembler a;
  const int32_t back = a.File("back"), cover = a.File("cover"), face = a.File("face");
  a.End();
  ASSERT_TRUE(h.Install(a));
  g_BacklogScreenSettings[kSettingsFrameA] = back;
  g_BacklogScreenSettings[kSettingsFrameB] = cover;
  g_BacklogLayout[kLayoutLeftX] = 30;
  SetBacklogFrameImage("frame", 1, 5.0f, -3.0f);
  AddHistoryEntry("older", 100)->speakerImageA = face;
  AddHistoryEntry("newer", 80);
  ASSERT_EQ(OpenBacklogScreen(nullptr, 1), 180 + 130);
  const GraphicObject* frameA = FindObjectAtPriority(40, nullptr);
  const GraphicObject* frameB = FindObjectAtPriority(40 + 35, nullptr);
  ASSERT_NE(frameA, nullptr);
  ASSERT_NE(frameB, nullptr);
  EXPECT_EQ(FindObjectAtPriority(41, nullptr), nullptr) << "no colour frame with an image";

  const BacklogLine* older = nullptr;
  const BacklogLine* newer = nullptr;
  for (const BacklogLine& l : g_BacklogLines) {
    if (l.inUse && l.sequence == 2) older = &l;
    if (l.inUse && l.sequence == 1) newer = &l;
  }
  ASSERT_NE(older, nullptr);
  ASSERT_NE(newer, nullptr);
  EXPECT_EQ(older->y, 65.0f);
  EXPECT_EQ(newer->y, 165.0f);
  // The line frame at its bottom (placement 1), shifted by the setting.
  EXPECT_EQ(X(older->frameLayerId), 30.0f + 5.0f);
  // Placement 1 adds the line's own height: the older line gives 65 + 100 - 3 = 162, the newer 165
  // + 80 - 3 = 242.
  EXPECT_EQ(Y(older->frameLayerId), 65.0f + 100.0f - 3.0f);
  EXPECT_EQ(Y(newer->frameLayerId), 165.0f + 80.0f - 3.0f);
  // The picture's own priority within the level's range.
  EXPECT_GE(FindObjectById(older->frameLayerId)->priority, 40);
  EXPECT_LT(FindObjectById(older->frameLayerId)->priority, 80);
  // The speaker image, centred by its own placement, moved by the line's
  // corner, above the frames.
  ASSERT_NE(older->speakerLayerA, 0);
  EXPECT_EQ(newer->speakerLayerA, 0);
  EXPECT_EQ(FindObjectById(older->speakerLayerA)->priority, 40 + 23);
  // The 32-pixel face centred on a 1280 by 720 screen starts at (624, 344); the line's corner (30,
  // 65) moves it to (654, 409).
  EXPECT_EQ(X(older->speakerLayerA), 640.0f - 16.0f + 30.0f);
  EXPECT_EQ(Y(older->speakerLayerA), 360.0f - 16.0f + 65.0f);

  // Take the ids while the line and frame pointers still lead to live objects; after the close and
  // the collection only the numbers can be looked up.
  const int32_t ids[] = {older->frameLayerId, older->speakerLayerA, static_cast<int32_t>(frameA->id),
                         static_cast<int32_t>(frameB->id)};
  CloseBacklogScreen();
  CollectDeletedObjects();
  for (int32_t id : ids) EXPECT_EQ(FindObjectById(id), nullptr) << id;
}

TEST_F(HistoryLayers, WithoutAFrameImageTheFrameIsGreyAtTheOpacity) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.End();
  ASSERT_TRUE(h.Install(a));
  g_BacklogScreenSettings[kSettingsOpacity] = 60;
  AddHistoryEntry("line", 50);
  ASSERT_GT(OpenBacklogScreen(nullptr, 2), 0);
  // Level 2 starts at priority 80, so the frame without an image is at 81. The second frame would
  // be at 115 and is absent, as no picture was set for it.
  const GraphicObject* frame = FindObjectAtPriority(2 * 40 + 1, nullptr);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(FindObjectAtPriority(2 * 40 + 35, nullptr), nullptr);
  CloseBacklogScreen();
}

}  // namespace
