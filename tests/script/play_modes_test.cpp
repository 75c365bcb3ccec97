// Skip and auto modes on the object table without images: what each code
// does to the play-mode word and the unread flag, and the auto waits.
#include <gtest/gtest.h>

#include "graphics/object_properties.h"
#include "script/commands_message_window.h"
#include "script/presentation_state.h"
#include "script/wait_states.h"
#include "support/layer_fixtures.h"
#include "support/presentation_fixture.h"
#include "system_data/settings.h"
#include "ui/button_group.h"
#include "vm/interpreter.h"

namespace {

using PlayModes = layertest::PresentationTest;

TEST_F(PlayModes, SkipModeCodes) {
  struct Case {
    const char* what;
    uint32_t before;
    int32_t unread;
    int32_t code, arg;
    uint32_t after;
    int32_t unreadAfter;
  };
  // The low byte holds the skip bits and 0x800 is auto mode, so code 8 takes 0x802 to 0x800. Bit
  // 0x80 carries skipping through a choice: code 7 keeps 0x81 but takes 0x03 to 0. Bit 0x40 arms
  // read-text skip: code 10 turns 0x40 into 0x42 and leaves 0 alone.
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
    // Both globals are set again for each row, so no row rests on what the one before it left in
    // them.
    g_PlayModeFlags = c.before;
    g_UnreadMessageShown = c.unread;
    ControlSkipMode(c.code, c.arg);
    EXPECT_EQ(g_PlayModeFlags, c.after) << c.what;
    EXPECT_EQ(g_UnreadMessageShown, c.unreadAfter) << c.what;
  }
}

TEST_F(PlayModes, AutoModeCodes) {
  ControlAutoMode(6, 0);
  EXPECT_EQ(g_PlayModeFlags, kPlayModeAuto);
  ControlAutoMode(4, 3);
  EXPECT_EQ(GetAutoWaitMs(), 5000);
  ControlAutoMode(5, 0);
  EXPECT_EQ(g_PlayModeFlags, 0u);
  struct Mode {
    int32_t mode, ms;
  };
  // Mode 0 waits ten times the unit, here 7 * 10 = 70 ms. Modes 1 to 3 have fixed waits, and 9,
  // which is none of these, gets the same 3000 ms as mode 2.
  SetAutoAdvanceUnit(7);
  for (Mode m : {Mode{0, 70}, Mode{1, 1000}, Mode{2, 3000}, Mode{3, 5000}, Mode{9, 3000}}) {
    SetAutoWaitMode(m.mode);
    EXPECT_EQ(GetAutoWaitMs(), m.ms) << m.mode;
  }
}

// The button bound to skip everything shows the mode checked while it runs,
// in the first group as in any other.
TEST_F(PlayModes, TheBoundSkipButtonIsCheckedWhileItsModeRuns) {
  constexpr int32_t kSkipAllId = static_cast<int32_t>(0xFFFF0003u);
  for (int32_t group : {0, 5}) {
    SCOPED_TRACE(group);
    g_ButtonGroups[group] = new CButton(group, 0, nullptr);
    CButton& g = *g_ButtonGroups[group];
    ButtonDesc d;
    d.objectId = static_cast<int32_t>(Add(10)->id);
    d.right = d.bottom = 10;
    d.id = kSkipAllId;
    ASSERT_EQ(g.AddButton(0, d), 0);
    // Codes 1 to 3 bind a button by its group, entry and id before code 13 starts the mode. The id
    // is the one entry 0 was added with.
    ControlSkipMode(1, group);
    ControlSkipMode(2, 0);
    ControlSkipMode(3, kSkipAllId);
    ControlSkipMode(13, 0);
    EXPECT_TRUE(g.Entry(0)->flags & kButtonCheckedBit);
    ControlSkipMode(5, 0);
    EXPECT_FALSE(g.Entry(0)->flags & kButtonCheckedBit);
    // The table is global, so the slot is emptied once the group is deleted; otherwise later code
    // would find a dangling pointer there.
    delete g_ButtonGroups[group];
    g_ButtonGroups[group] = nullptr;
  }
}

// The skip mark (the layers at priority 24) and the auto mark (25) show on
// the frame a mode starts and hide on the frame it ends.
TEST_F(PlayModes, TheSkipAndAutoMarksShowWhileTheirModeIsOn) {
  GraphicObject* skipMark = Add(24, 1);
  GraphicObject* autoMark = Add(25, 2);
  ASSERT_NE(skipMark, nullptr);
  ASSERT_NE(autoMark, nullptr);
  for (GraphicObject* o : {skipMark, autoMark}) SetObjectStateBits(o, 0, kStateBitGroupShown);
  auto shown = [](const GraphicObject* o) { return (o->current.bits & kStateBitGroupShown) != 0; };
  struct Step {
    const char* what;
    void (*apply)();
    bool skip, autoOn;
  };
  // Each step starts from the modes the step before it left: the skip mark still shows at "auto
  // off" because code 13 ran one step earlier.
  const Step steps[] = {
      {"nothing on", [] {}, false, false},
      {"auto on", [] { ControlAutoMode(6, 0); }, false, true},
      {"skip everything as well", [] { ControlSkipMode(13, 0); }, true, true},
      {"auto off", [] { ControlAutoMode(5, 0); }, true, false},
      {"skip stopped", [] { ControlSkipMode(5, 0); }, false, false},
      {"read-text skip on read text",
       [] {
         // Code 11 starts read-text skip on read text alone; with this flag at 1 the mode word
         // would stay 0 and the mark hidden.
         g_UnreadMessageShown = 0;
         ControlSkipMode(11, 0);
       },
       true, false},
      {"everything stopped", [] { ControlSkipMode(8, 0); }, false, false},
  };
  // The marks are read after one service of the running state. That service leaves the state as it
  // is, so setting it once serves all the steps.
  g_WaitState = kWaitRun;
  for (const Step& s : steps) {
    s.apply();
    ServiceWaitState(0, 0);
    EXPECT_EQ(shown(skipMark), s.skip) << s.what;
    EXPECT_EQ(shown(autoMark), s.autoOn) << s.what;
  }
}

}  // namespace
