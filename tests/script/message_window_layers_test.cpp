// The message window's layers on the object table without images: its hide
// and show, its fade, its faces.
#include <gtest/gtest.h>

#include "graphics/motion_queue.h"
#include "graphics/object_properties.h"
#include "graphics/object_tree.h"
#include "script/commands_message_window.h"
#include "script/presentation_state.h"
#include "support/layer_fixtures.h"
#include "support/presentation_fixture.h"
#include "system_data/settings.h"
#include "vm/interpreter.h"

namespace {

class Presentation : public layertest::PresentationTest {
 protected:
  static bool Shown(const GraphicObject* o) { return (o->current.bits & kStateBitGroupShown) != 0; }
  // Counts the tracks whose first slot is filled, so a track with several motions queued still
  // counts once.
  static int Tracks(const CMotionQueue* q) {
    int n = 0;
    for (int t = 0; t < kMotionTracks; ++t) n += q->slots[t][0] != nullptr ? 1 : 0;
    return n;
  }
};

TEST_F(Presentation, HidingAndShowingTheMessageWindow) {
  // The number passed to Add is all that sets these objects apart. 4 lies outside the window's
  // layers, so hiding the window must leave it showing.
  GraphicObject* frame = Add(11);
  GraphicObject* plate = Add(15);
  GraphicObject* face = Add(18);
  GraphicObject* part = Add(20);
  GraphicObject* auxRead = Add(26);
  GraphicObject* auxUnread = Add(27);
  GraphicObject* scene = Add(4);
  UpdateFaceVisibility(1, 1);
  EXPECT_EQ(ShowMessageWindow(1, 0, 0), 1);
  // With 1 as the third argument the call reports 1, yet the layers still show afterwards and the
  // next plain show finds nothing to change.
  EXPECT_EQ(ShowMessageWindow(0, 0, 1), 1);
  EXPECT_TRUE(Shown(frame));
  EXPECT_TRUE(Shown(part));
  EXPECT_FALSE(Shown(plate));  // no name window is visible
  EXPECT_TRUE(Shown(face));    // both face bits are set
  EXPECT_TRUE(Shown(auxRead));
  EXPECT_FALSE(Shown(auxUnread));
  EXPECT_EQ(ShowMessageWindow(1, 0, 0), 0);  // no change

  // The 1 in second place saves the shown state, which the later show with the same 1 relies on to
  // bring the layers back.
  EXPECT_EQ(ShowMessageWindow(0, 1, 0), 1);
  EXPECT_FALSE(Shown(frame));
  EXPECT_FALSE(Shown(part));
  EXPECT_FALSE(Shown(face));
  EXPECT_FALSE(Shown(auxRead));
  EXPECT_TRUE(Shown(scene));
  EXPECT_EQ(g_MessageWindowShown, 0);
  // The face stays hidden while its own bit is off.
  UpdateFaceVisibility(1, 0);
  // Set while the window is hidden, so the swap appears with the next show: 27 comes up and 26
  // stays down.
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
  // Starting one layer below full alpha tells a real restore (200) from a plain reset to 255.
  SetObjectAlpha(part, 200, 0);
  g_KindGroupMotion = new CMotionQueue;
  FadeMessageWindowObjects(1, 300);
  // One track each for frame and part; the scene object gets none.
  EXPECT_EQ(Tracks(g_KindGroupMotion), 2);
  g_KindGroupMotion->Start(0, 300);
  // Passing -1 is expected to carry the 300 fade to its end in this one call, without waiting.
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

}  // namespace
