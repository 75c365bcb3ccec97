// Group motions on the object table without images: the tracks each
// grouping gives, the persistent motion that takes new layers, and the
// families of priorities.
#include <gtest/gtest.h>

#include "base/frame_clock.h"
#include "graphics/motion_queue.h"
#include "graphics/object_properties.h"
#include "graphics/object_tree.h"
#include "script/commands_message_window.h"
#include "script/presentation_state.h"
#include "script/wait_states.h"
#include "support/layer_fixtures.h"
#include "support/presentation_fixture.h"
#include "system_data/settings.h"
#include "vm/interpreter.h"

namespace {

// Layers are added at chosen priorities, a group motion is started directly by its code, and the
// tests count the tracks it fills and check the wait state it returns. A waited motion is held in
// g_KindGroupMotion and a persistent one in g_PersistentGroupMotion; both are global, as are the
// links between layers that share a track. The group-motion switch must be on before a start, or
// nothing is created. The last test checks the priority families on their own, with no layers.
class GroupMotions : public layertest::PresentationTest {
 protected:
  // Layers linked together share one track and count once, so the result is the number of groups
  // and not of layers.
  static int Tracks(const CMotionQueue* q) {
    int n = 0;
    for (int t = 0; t < kMotionTracks; ++t) n += q->slots[t][0] != nullptr ? 1 : 0;
    return n;
  }
};

TEST_F(GroupMotions, GroupMotionsTakeTheirLayersByGrouping) {
  struct Case {
    const char* what;
    int32_t code;
    int tracks;
    int wait;
  };
  // Layers at 1, 1, 2, 4 and 12 of level 0, one at 45 of level 1.
  const Case cases[] = {
      {"one track a layer", static_cast<int32_t>(0x80010000u), 5, kWaitGroupMotionUnlink},
      {"one track a priority", static_cast<int32_t>(0x80010001u), 4, kWaitGroupMotionUnlink},
      {"one track a family", static_cast<int32_t>(0x80020002u), 3, kWaitGroupMotionUnlink},
      {"an unknown grouping", static_cast<int32_t>(0x80010007u), 0, kWaitGroupMotionUnlink},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty table, so the pointers of the case before must not be used
    // again.
    ResetGraphicsState();
    GraphicObject* a = Add(1);
    GraphicObject* b = Add(1);
    Add(2);
    Add(4);
    Add(12);
    Add(45);
    SetGroupMotionOn(true);
    EXPECT_EQ(StartKindGroupMotion(c.code, 0, 8, 500, 0), c.wait) << c.what;
    ASSERT_NE(g_KindGroupMotion, nullptr) << c.what;
    // The layer at 45 belongs to level 1 and is left out. By priority the other five form 1, 2, 4
    // and 12, four tracks; by family 1 and 2 join, which leaves three. An unknown grouping fills
    // none but still makes the script wait.
    EXPECT_EQ(Tracks(g_KindGroupMotion), c.tracks) << c.what;
    if (c.tracks == 4) {
      // The two layers of priority 1 share a track through this link, the first in the table
      // leading.
      EXPECT_EQ(a->linkNext, b) << c.what;
    }
    ClearObjectLinks(nullptr);
    DestroyGroupMotions();
  }
  SetGroupMotionOn(false);
  EXPECT_EQ(StartKindGroupMotion(static_cast<int32_t>(0x80010000u), 0, 8, 500, 0), 0);
  EXPECT_EQ(g_KindGroupMotion, nullptr);
}

TEST_F(GroupMotions, OnceTheGroupMotionEndsEachLayerMovesAlone) {
  // The first layer of the table leads the link the motion made.
  GraphicObject* a = Add(1);
  GraphicObject* b = Add(1);
  Add(2);
  SetGroupMotionOn(true);
  g_WaitState = StartKindGroupMotion(static_cast<int32_t>(0x80010001u), 0, 8, 0, 0);
  ASSERT_EQ(g_WaitState, kWaitGroupMotionUnlink);
  // 1000 ms past the current frame time is beyond the motion's end, so this one call must finish
  // the wait and release the links.
  ServiceWaitState(GetFrameTime() + 1000, 0);
  ASSERT_EQ(g_WaitState, kWaitRun);
  DestroyGroupMotions();
  // Positions are taken after the motion is over, so only the two moves below are measured. Were
  // the link still there, moving a by 5 could carry b along, and b would end at -2 instead of -7.
  float ax = 0, ay = 0, bx = 0, by = 0;
  GetObjectPosition(a, &ax, &ay);
  GetObjectPosition(b, &bx, &by);
  MoveObjectTracked(a, 5, 3, -1, 1);
  MoveObjectTracked(b, -7, 2, -1, 1);
  float x = 0, y = 0;
  GetObjectPosition(a, &x, &y);
  EXPECT_EQ(x, ax + 5);
  EXPECT_EQ(y, ay + 3);
  GetObjectPosition(b, &x, &y);
  EXPECT_EQ(x, bx - 7);
  EXPECT_EQ(y, by + 2);
}

TEST_F(GroupMotions, APersistentGroupMotionRunsBesideTheScriptAndTakesNewLayers) {
  Add(2);
  Add(12);
  SetGroupMotionOn(true);
  EXPECT_EQ(StartKindGroupMotion(static_cast<int32_t>(0x80040000u), 1, 6, 0, 9), 0);
  ASSERT_NE(g_PersistentGroupMotion, nullptr);
  EXPECT_EQ(Tracks(g_PersistentGroupMotion), 1);  // the background kind takes priorities 0 to 10
  EXPECT_EQ(g_PendingFx, kPendingPersistentMotion | kPendingBackgroundMotion);
  EXPECT_EQ(g_GroupMotionSettings[3], 9);
  ApplyKindGroupMotion(Add(3));
  ApplyKindGroupMotion(Add(20));  // above the background
  // The layer at 3 joins and the one at 20 does not, so the count rises from 1 to 2.
  EXPECT_EQ(Tracks(g_PersistentGroupMotion), 2);
  // Code 0 stops it; -1 replays the saved settings.
  StartKindGroupMotion(0, 0, 0, 0, 0);
  EXPECT_EQ(g_PersistentGroupMotion, nullptr);
  EXPECT_EQ(g_PendingFx, 0u);
  EXPECT_EQ(g_GroupMotionSettings[0], 0);
  // The stop cleared the code, so one is put back by hand for the restore to replay. This kind
  // takes all four layers, 2, 12, 3 and 20, whatever their priority.
  g_GroupMotionSettings[0] = static_cast<int32_t>(0x80030000u);
  EXPECT_EQ(RestoreSceneEffects(1, 0), kPendingPersistentMotion);
  ASSERT_NE(g_PersistentGroupMotion, nullptr);
  EXPECT_EQ(Tracks(g_PersistentGroupMotion), 4);
}

TEST(KindFamilies, PrioritiesGroupAsTheTableSays) {
  struct Case {
    int32_t a, b;
    bool same;
  };
  // Equal priorities are not always a family: 28 matches itself, while 0, 15, 23 and 40 do not.
  // Nor does lying between two members suffice: 11 and 20 match, but 16 and 11 do not.
  const Case cases[] = {{1, 3, true},    {3, 4, false},   {11, 20, true},  {14, 17, true}, {15, 15, false},
                        {16, 11, false}, {23, 23, false}, {26, 27, false}, {28, 28, true}, {35, 39, true},
                        {0, 0, false},   {40, 40, false}, {32, 33, false}};
  for (const Case& c : cases) EXPECT_EQ(IsSameKindFamily(c.a, c.b), c.same) << c.a << ", " << c.b;
}

}  // namespace
