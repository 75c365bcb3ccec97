/*
 * Checks how a window message finds a script offset and how that offset runs on top of a halted
 * script. The slot tests store offsets with SetEventHandler and read them back through
 * GetEventHandler, which looks in the table of the current context level. The call tests assemble
 * a scenario, run it to its halt and enter a handler with CallScriptHandler, whose frame the
 * handler's return takes off again. All of this works on global state, so a ScriptHarness is built
 * first in each test.
 */
#include <gtest/gtest.h>

#include "core/window_messages.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

// The delta is a signed 16-bit value in the high word, so -120 becomes 0xFF88 and the result
// 0xFF880000.
uint32_t Wheel(int delta) { return static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16; }

TEST(EventHandlers, EveryEventSelectsItsSlot) {
  ScriptHarness h;
  // Each slot gets its own non-zero offset, so a lookup in the wrong slot shows up as a wrong
  // number.
  for (int slot = 0; slot < kEventHandlerSlots; ++slot) SetEventHandler(0, slot, 1000 + 4 * slot);
  struct Case {
    const char* what;
    uint32_t message, wParam;
    int wheelFlag;
    int slot;  // -1: no handler
  };
  const Case cases[] = {
      {"left up", WM_LBUTTONUP, 0, 0, 0},
      {"Enter up", WM_KEYUP, VK_RETURN, 0, 0},
      {"right up", WM_RBUTTONUP, 0, 0, 1},
      {"middle up", WM_MBUTTONUP, 0, 0, 2},
      {"Left", WM_KEYUP, VK_LEFT, 0, 3},
      {"Right", WM_KEYUP, VK_RIGHT, 0, 4},
      {"Up", WM_KEYUP, VK_UP, 0, 5},
      {"Down", WM_KEYUP, VK_DOWN, 0, 6},
      {"Escape", WM_KEYUP, VK_ESCAPE, 0, 7},
      {"wheel 240", WM_MOUSEWHEEL, Wheel(240), 1, 8},
      {"wheel 120", WM_MOUSEWHEEL, Wheel(120), 1, 8},
      {"wheel 60", WM_MOUSEWHEEL, Wheel(60), 1, 9},
      {"wheel -120", WM_MOUSEWHEEL, Wheel(-120), 1, 9},
      {"wheel without flag", WM_MOUSEWHEEL, Wheel(240), 0, -1},
      {"X1", WM_XBUTTONUP, 0x10000, 0, 10},
      {"X2", WM_XBUTTONUP, 0x20000, 0, 11},
      {"X1 with key state", WM_XBUTTONUP, 0x10001, 0, -1},
      {"Space", WM_KEYUP, VK_SPACE, 0, 14},
      {"PgUp", WM_KEYUP, VK_PRIOR, 0, 15},
      {"PgDn", WM_KEYUP, VK_NEXT, 0, 16},
      {"Home", WM_KEYUP, VK_HOME, 0, 17},
      {"End", WM_KEYUP, VK_END, 0, 18},
      {"other key", WM_KEYUP, 'A', 0, -1},
      {"key down", WM_KEYDOWN, VK_RETURN, 0, -1},
      {"left down", WM_LBUTTONDOWN, 0, 0, -1},
  };
  for (const Case& c : cases) {
    // An event without a handler reads as 0; slot 3, for example, gives 1012.
    int32_t expected = c.slot < 0 ? 0 : 1000 + 4 * c.slot;
    EXPECT_EQ(GetEventHandler(c.message, c.wParam, 0, c.wheelFlag), expected) << c.what;
  }
}

TEST(EventHandlers, TablesBelongToTheirLevel) {
  ScriptHarness h;
  SetEventHandler(0, 1, 400);
  SetEventHandler(2, 1, 800);
  SetEventHandler(5, 1, 900);   // no such level
  SetEventHandler(0, 19, 900);  // no such slot
  SetEventHandler(0, -1, 900);
  EXPECT_EQ(GetEventHandler(WM_RBUTTONUP, 0, 0, 0), 400);
  g_ContextLevel = 2;
  EXPECT_EQ(GetEventHandler(WM_RBUTTONUP, 0, 0, 0), 800);
  // Level 1 has no handler of its own and does not fall back to level 0's 400.
  g_ContextLevel = 1;
  EXPECT_EQ(GetEventHandler(WM_RBUTTONUP, 0, 0, 0), 0);
  // 5 levels of 19 slots at 4 bytes each make 380.
  EXPECT_EQ(sizeof(g_EventHandlerBlock), 380u);
}

TEST(EventHandlers, HandlerInterruptsAWaitAndReturnsToIt) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label handler = a.NewLabel();
  a.BindHandler(Imm(0), handler).Halt().End();
  a.Bind(handler).Inc(Var(1, 0)).Return();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_WaitState, kWaitHalt);
  uint32_t haltedAt = g_ScriptIP;

  int32_t offset = GetEventHandler(WM_LBUTTONUP, 0, 0, 0);
  EXPECT_EQ(static_cast<uint32_t>(offset), a.OffsetOf(handler));
  EXPECT_EQ(CallScriptHandler(offset), 0);
  // The call only redirects the script; the handler's code runs in the next Run.
  EXPECT_EQ(g_WaitState, kWaitRun);
  EXPECT_EQ(h.Run(), 0);
  // The return restored the halt and the position after it.
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_WaitState, kWaitHalt);
  EXPECT_EQ(g_ScriptIP, haltedAt);
}

TEST(EventHandlers, HandlerCallRefusedWhenItCannotRun) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Halt().End();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  uint32_t ip = g_ScriptIP;
  EXPECT_EQ(CallScriptHandler(8), -1);        // the header
  EXPECT_EQ(CallScriptHandler(1 << 20), -1);  // past the code
  for (int i = 0; i < 255; ++i) PushCallFrame(32, 0, 0, 0);
  EXPECT_EQ(CallScriptHandler(32), -1);  // full stack
  // A refused call must leave the position and the halt untouched.
  EXPECT_EQ(g_ScriptIP, ip);
  EXPECT_EQ(g_WaitState, kWaitHalt);
}

}  // namespace
