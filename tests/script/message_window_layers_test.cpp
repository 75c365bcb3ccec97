// Presentation state on the object table without images: skip mode codes,
// the message window's hide and show, its fade, faces and group motions.
#include <gtest/gtest.h>

#include "graphics/motion_queue.h"
#include "graphics/object_properties.h"
#include "graphics/object_tree.h"
#include "script/commands_message_window.h"
#include "script/presentation_state.h"
#include "support/layer_fixtures.h"
#include "system_data/settings.h"
#include "vm/interpreter.h"

namespace {

class Presentation : public layertest::ObjectTableTest {
 protected:
  void SetUp() override {
    ObjectTableTest::SetUp();
    ResetPresentationState();
    ResetMessageWindowCommands();
    g_SettingsFlags = 0;
    g_PendingFx = 0;
    g_ContextLevel = 0;
  }
  void TearDown() override {
    ResetPresentationState();
    ResetMessageWindowCommands();
    g_SettingsFlags = 0;
    g_PendingFx = 0;
    ObjectTableTest::TearDown();
  }
  static bool Shown(const GraphicObject* o) { return (o->current.bits & kStateBitGroupShown) != 0; }
  static int Tracks(const CMotionQueue* q) {
    int n = 0;
    for (int t = 0; t < kMotionTracks; ++t) n += q->slots[t][0] != nullptr ? 1 : 0;
    return n;
  }
};

TEST_F(Presentation, SkipModeCodes) {
  struct Case {
    const char* what;
    uint32_t before;
    int32_t unread;
    int32_t code, arg;
    uint32_t after;
    int32_t unreadAfter;
  };
  const Case cases[] = {
      {"a click ends skipping", 0x43, 0, 4, 0, 0x00, 0},
      {"a click without skipping leaves the options", 0x40, 0, 4, 0, 0x40, 0},
      {"stop clears the low byte", 0x84, 0, 5, 0, 0x00, 0},
      {"a choice keeps skipping with an option", 0x81, 0, 7, 0, 0x81, 0},
      {"a choice ends skipping without one", 0x03, 0, 7, 0, 0x00, 0},
      {"stop everything", 0x8F, 1, 8, 0, 0x00, 1},
      {"auto mode survives", 0x802, 0, 8, 0, 0x800, 0},
      {"unread text ends read-text skip", 0x02, 0, 9, 0, 0x00, 1},
      {"unread text, the rule's first step", 0x02, 0, 9, 1, 0x02, 1},
      {"read text re-arms the armed skip", 0x40, 1, 10, 0, 0x42, 0},
      {"read text without the option", 0x00, 1, 10, 0, 0x00, 0},
      {"read-text skip on read text", 0x00, 0, 11, 0, 0x02, 0},
      {"read-text skip on unread text waits", 0x00, 1, 11, 0, 0x00, 1},
      {"the button id of read-text skip", 0x00, 0, static_cast<int32_t>(0xFFFF0001u), 0, 0x02, 0},
      {"armed read-text skip", 0x00, 1, 12, 0, 0x40, 1},
      {"skip everything", 0x00, 1, 13, 0, 0x01, 1},
      {"skip through choices", 0x00, 1, static_cast<int32_t>(0xFFFF0004u), 0, 0x81, 1},
      {"clear the binding sets the unread flag", 0x01, 0, 0, 1, 0x01, 1},
  };
  for (const Case& c : cases) {
    g_PlayModeFlags = c.before;
    g_UnreadMessageShown = c.unread;
    ControlSkipMode(c.code, c.arg);
    EXPECT_EQ(g_PlayModeFlags, c.after) << c.what;
    EXPECT_EQ(g_UnreadMessageShown, c.unreadAfter) << c.what;
  }
}

TEST_F(Presentation, AutoModeCodes) {
  ControlAutoMode(6, 0);
  EXPECT_EQ(g_PlayModeFlags, kPlayModeAuto);
  ControlAutoMode(4, 3);
  EXPECT_EQ(GetAutoWaitMs(), 5000);
  ControlAutoMode(5, 0);
  EXPECT_EQ(g_PlayModeFlags, 0u);
  struct Mode {
    int32_t mode, ms;
  };
  SetAutoAdvanceUnit(7);
  for (Mode m : {Mode{0, 70}, Mode{1, 1000}, Mode{2, 3000}, Mode{3, 5000}, Mode{9, 3000}}) {
    SetAutoWaitMode(m.mode);
    EXPECT_EQ(GetAutoWaitMs(), m.ms) << m.mode;
  }
}

TEST_F(Presentation, HidingAndShowingTheMessageWindow) {
  GraphicObject* frame = Add(11);
  GraphicObject* plate = Add(15);
  GraphicObject* face = Add(18);
  GraphicObject* part = Add(20);
  GraphicObject* auxRead = Add(26);
  GraphicObject* auxUnread = Add(27);
  GraphicObject* scene = Add(4);
  UpdateFaceVisibility(1, 1);
  EXPECT_EQ(ShowMessageWindow(1, 0, 0), 1);
  EXPECT_EQ(ShowMessageWindow(0, 0, 1), 1);
  EXPECT_TRUE(Shown(frame));
  EXPECT_TRUE(Shown(part));
  EXPECT_FALSE(Shown(plate));  // no name window is visible
  EXPECT_TRUE(Shown(face));    // both face bits are set
  EXPECT_TRUE(Shown(auxRead));
  EXPECT_FALSE(Shown(auxUnread));
  EXPECT_EQ(ShowMessageWindow(1, 0, 0), 0);  // no change

  EXPECT_EQ(ShowMessageWindow(0, 1, 0), 1);
  EXPECT_FALSE(Shown(frame));
  EXPECT_FALSE(Shown(part));
  EXPECT_FALSE(Shown(face));
  EXPECT_FALSE(Shown(auxRead));
  EXPECT_TRUE(Shown(scene));
  EXPECT_EQ(g_MessageWindowShown, 0);
  // The face stays hidden while its own bit is off.
  UpdateFaceVisibility(1, 0);
  SetAuxWindowVisibility(0, 1);
  EXPECT_EQ(ShowMessageWindow(1, 1, 0), 1);
  EXPECT_TRUE(Shown(frame));
  EXPECT_TRUE(Shown(part));
  EXPECT_FALSE(Shown(face));
  EXPECT_TRUE(Shown(auxUnread));
  EXPECT_FALSE(Shown(auxRead));
  // Hidden with saving while already hidden: a show with restoring does nothing.
  ShowMessageWindow(0, 0, 0);
  ShowMessageWindow(0, 1, 0);
  EXPECT_EQ(ShowMessageWindow(1, 1, 0), 0);
  EXPECT_FALSE(Shown(frame));
}

TEST_F(Presentation, TheWindowFadeRestoresItsAlphasAfterwards) {
  GraphicObject* frame = Add(11);
  GraphicObject* part = Add(14);
  GraphicObject* scene = Add(4);
  SetObjectAlpha(part, 200, 0);
  g_KindGroupMotion = new CMotionQueue;
  FadeMessageWindowObjects(1, 300);
  EXPECT_EQ(Tracks(g_KindGroupMotion), 2);
  g_KindGroupMotion->Start(0, 300);
  g_KindGroupMotion->UpdateMotionQueue(-1);
  EXPECT_EQ(GetObjectAlpha(frame), 0);
  EXPECT_EQ(GetObjectAlpha(part), 0);
  EXPECT_EQ(GetObjectAlpha(scene), 255);
  FadeMessageWindowObjects(2, 0);
  EXPECT_EQ(GetObjectAlpha(frame), 255);
  EXPECT_EQ(GetObjectAlpha(part), 200);
}

TEST_F(Presentation, AreWindowObjectsIdleWithoutAnimations) {
  Add(12);
  EXPECT_EQ(AreWindowObjectsIdle(), 1);
}

TEST_F(Presentation, GroupMotionsTakeTheirLayersByGrouping) {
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
    EXPECT_EQ(Tracks(g_KindGroupMotion), c.tracks) << c.what;
    if (c.tracks == 4) {
      EXPECT_EQ(a->linkNext, b) << c.what;
    }
    ClearObjectLinks(nullptr);
    DestroyGroupMotions();
  }
  SetGroupMotionOn(false);
  EXPECT_EQ(StartKindGroupMotion(static_cast<int32_t>(0x80010000u), 0, 8, 500, 0), 0);
  EXPECT_EQ(g_KindGroupMotion, nullptr);
}

TEST_F(Presentation, APersistentGroupMotionRunsBesideTheScriptAndTakesNewLayers) {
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
  EXPECT_EQ(Tracks(g_PersistentGroupMotion), 2);
  // Code 0 stops it; -1 replays the saved settings.
  StartKindGroupMotion(0, 0, 0, 0, 0);
  EXPECT_EQ(g_PersistentGroupMotion, nullptr);
  EXPECT_EQ(g_PendingFx, 0u);
  EXPECT_EQ(g_GroupMotionSettings[0], 0);
  g_GroupMotionSettings[0] = static_cast<int32_t>(0x80030000u);
  EXPECT_EQ(RestoreSceneEffects(1, 0), kPendingPersistentMotion);
  ASSERT_NE(g_PersistentGroupMotion, nullptr);
  EXPECT_EQ(Tracks(g_PersistentGroupMotion), 4);
}

}  // namespace
