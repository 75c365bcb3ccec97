// The flow commands that keep values for saves and the script: the register
// and system bank, save information and title, random numbers, frame popping,
// the stack reset, time since the mark, and the call forms.
#include "script/commands_flow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/frame_clock.h"
#include "core/capacities.h"
#include "graphics/motion_queue.h"
#include "script/menu_context.h"
#include "script/opcode_groups.h"
#include "script/script_lists.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/opcodes.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

// Lets a case table hold a wait state and a failed instruction in the same result column.
constexpr int32_t kFailed = ScriptHarness::kInstructionFailed;

// Walks the whole registry instead of a list of names, so a command added to one of these groups
// is checked without touching the loop.
TEST(FlowCommands, EveryCommandOfTheseGroupsHasAHandler) {
  ASSERT_EQ(InitOpcodeRegistry(), 1);
  const uint32_t groups[] = {0x0040, 0x0041, 0x0100, 0x0200, 0x0201, 0x0202, 0x0600, 0x0601};
  int count = 0;
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) {
    const OpcodeDef* row = RegisteredOpcodeAt(i);
    for (uint32_t g : groups) {
      // The upper half of an opcode is its group: 0x01000C03 >> 16 gives 0x0100. The groups listed
      // are distinct, so a row is counted at most once.
      if (row->opcode >> 16 != g) continue;
      ++count;
      EXPECT_NE(row->handler, nullptr) << row->name;
    }
  }
  // A row missing from the registry would pass the null check unseen; the exact total catches it.
  // Adding or removing an opcode in these groups means changing this number.
  EXPECT_EQ(count, 94);
}

// The register starts at 99 and v1[3] at 11, so a 99 in the reg column means the command left the
// register alone. The failing system bank rows use 2000 and -1, one past the accepted range on
// either side or beyond it, and show that entry 7 stays 0.
TEST(FlowCommands, RegisterAndValueCommands) {
  struct Case {
    const char* what;
    uint32_t opcode;
    std::vector<Operand> operands;
    int32_t result;   // wait state, or kFailed
    int32_t reg;      // register afterwards
    int32_t bank2_7;  // g_VarBank2[7] afterwards
  };
  const Case cases[] = {
      {"register from a number", kOpSetRegister, {Imm(-42)}, kWaitEnd, -42, 0},
      {"register from a variable", kOpSetRegister, {Var(1, 3)}, kWaitEnd, 11, 0},
      {"register from a bad source", kOpSetRegister, {BadSource(6)}, kFailed, 99, 0},
      {"system bank entry", 0x01000C03, {Imm(7), Imm(5)}, kWaitEnd, 99, 5},
      {"system bank entry from the register", 0x01000C03, {Imm(7), Reg()}, kWaitEnd, 99, 99},
      {"system bank index 2000", 0x01000C03, {Imm(2000), Imm(5)}, kFailed, 99, 0},
      {"system bank index -1", 0x01000C03, {Imm(-1), Imm(5)}, kFailed, 99, 0},
      {"random of 1", 0x01001702, {Imm(1)}, kWaitEnd, 0, 0},
      {"random of 0", 0x01001702, {Imm(0)}, kWaitEnd, 0, 0},
      {"random of -5", 0x01001702, {Imm(-5)}, kWaitEnd, 0, 0},
      {"nothing", kOpNop, {}, kWaitEnd, 99, 0},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    g_VarBank1[3] = 11;
    g_ScriptRegister = 99;
    EXPECT_EQ(h.RunOne(c.opcode, c.operands), c.result) << c.what;
    EXPECT_EQ(g_ScriptRegister, c.reg) << c.what;
    EXPECT_EQ(g_VarBank2[7], c.bank2_7) << c.what;
  }
}

// The script itself does the drawing and counting; the test only adds up the counters afterwards.
TEST(FlowCommands, RandomStaysInItsRange) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label loop = a.NewLabel(), out = a.NewLabel();
  // 200 draws of RandomInt(6) counted into v1[0..5]; anything else into v1[6].
  a.Bind(loop).Cmd("Random", {Imm(6)}).Set(Var(1, 10), Reg());
  // Adds one to the v1 entry chosen by v1[10], so a draw of 4 raises v1[4].
  a.Op(kOpIndexedIncrement, {Var(1, 0), Var(1, 10)});
  // v1[20] counts the passes. The compare replaces its first operand with its result, so it works
  // on a copy in v1[21]; comparing v1[20] directly would destroy the count.
  a.Inc(Var(1, 20)).Set(Var(1, 21), Var(1, 20)).CmpLess(Var(1, 21), Imm(200));
  // On the 200th pass 200 < 200 gives 0 and the loop is left, after exactly 200 draws.
  a.JumpIfZero(Var(1, 21), out).Jump(loop);
  a.Bind(out).End();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  // Only the counters for 0 to 5 are summed, so a draw outside the range shows up as a total below
  // 200.
  int total = 0, seen = 0;
  for (int i = 0; i < 6; ++i) {
    total += g_VarBank1[i];
    seen += g_VarBank1[i] > 0;
  }
  EXPECT_EQ(total, 200);
  EXPECT_GE(seen, 4);  // not one value over and over
}

// Three setters fill the seven values, then each getter puts one in the register, which is copied
// to v3[n] at once because the next getter overwrites it.
TEST(FlowCommands, SaveInfoValuesRoundTrip) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Cmd("SetSaveInfo012", {Imm(10), Imm(11), Imm(12)});
  a.Cmd("SetSaveInfo3", {Imm(13)});
  a.Cmd("SetSaveInfo456", {Imm(14), Var(1, 0), Imm(-16)});
  for (uint32_t n = 0; n < 7; ++n) {
    a.Cmd("GetSaveInfo" + std::to_string(n)).Set(Var(3, static_cast<int32_t>(n)), Reg());
  }
  // The first and third operands are readable, yet 14, 15 and -16 must survive: nothing may be
  // stored until all three operands have been read.
  a.Cmd("SetSaveInfo456", {Imm(1), BadSource(5), Imm(3)});  // fails whole
  a.End();
  // Supplies the variable operand of SetSaveInfo456, which is read when the script runs, not when
  // it is assembled.
  g_VarBank1[0] = 15;
  ASSERT_TRUE(h.Install(a));
  // The result 1 comes from the failing last setter; the getters before it have already filled
  // bank 3.
  EXPECT_EQ(h.Run(), 1);
  const int32_t expected[7] = {10, 11, 12, 13, 14, 15, -16};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(g_VarBank3[i], expected[i]) << i;
    EXPECT_EQ(g_SaveInfoValues[i], expected[i]) << i;
  }
}

TEST(FlowCommands, SaveTitleSetLengthAndCompare) {
  struct Case {
    const char* what;
    std::string title;  // text given to the title command ("" = offset 0)
    std::string other;  // text the title is compared with
    int32_t kind;
    size_t length;
    int32_t compare;  // register after the compare (99: unchanged)
  };
  const std::string longTitle(300, 'x');
  // 254 letters, then a double-byte character that would need bytes 254-255.
  const std::string cutBeforePair = std::string(254, 'a') + "\xB0\xA1" + "tail";
  // The compare gives -1, 0 or 1 for the title against the other text. Letters decide before case
  // does: "apple" comes before "Banana" although a plain byte compare says the opposite, and case
  // settles only what is otherwise equal, with "chapter" before "Chapter".
  const Case cases[] = {
      {"equal", "Chapter 1", "Chapter 1", kCompareSaveTitleKind, 9, 0},
      {"less", "Chapter 1", "Chapter 2", kCompareSaveTitleKind, 9, -1},
      {"greater", "Chapter 3", "Chapter 2", kCompareSaveTitleKind, 9, 1},
      {"lower case before capitals", "chapter", "Chapter", kCompareSaveTitleKind, 7, -1},
      {"letters before case", "apple", "Banana", kCompareSaveTitleKind, 5, -1},
      {"shorter first", "Chapter", "Chapter 1", kCompareSaveTitleKind, 7, -1},
      {"other kind", "Chapter 1", "Chapter 1", 0x1000C, 9, 99},
      {"cleared by offset 0", "", "", kCompareSaveTitleKind, 0, 0},
      {"long text cut to 255 bytes", longTitle, longTitle.substr(0, 255), kCompareSaveTitleKind, 255, 0},
      {"cut before a double-byte character", cutBeforePair, std::string(254, 'a'), kCompareSaveTitleKind, 254, 0},
      {"GB2312 title", "\xB5\xDA\xD2\xBB\xD5\xC2", "\xB5\xDA\xD2\xBB\xD5\xC2", kCompareSaveTitleKind, 6, 0},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    ScenarioAssembler a;
    const int32_t title = c.title.empty() ? 0 : a.Text(c.title);
    // The "-" merely gives the assembler a text to place; a case with an empty other text skips
    // the compare command below.
    const int32_t other = a.Text(c.other.empty() ? std::string("-") : c.other);
    std::memset(g_SaveTitle, 'z', sizeof g_SaveTitle);  // an old title is cleared
    a.Cmd("SetSaveTitle", {title}).Cmd("SaveTitleLength").Set(Var(1, 0), Reg());
    // SaveTitleLength has just left the length in the register. Setting 99 here lets a compare
    // that writes nothing, as with the other kind, be told from one that gives 0.
    a.SetRegister(Imm(99));
    if (c.other.empty()) {
      a.End();
    } else {
      a.Cmd("CompareSaveTitle", {Imm(c.kind), Imm(other)}).End();
    }
    ASSERT_TRUE(h.Install(a));
    EXPECT_EQ(h.Run(), 0) << c.what;
    EXPECT_EQ(static_cast<size_t>(g_VarBank1[0]), c.length) << c.what;
    // The last byte stays an end mark even after the 300-letter title, which is why that one is
    // cut to 255.
    EXPECT_EQ(g_SaveTitle[kSaveTitleSize - 1], 0) << c.what;
    EXPECT_EQ(g_ScriptRegister, c.other.empty() ? 99 : c.compare) << c.what;
  }
}

// A title restored from a save can fill all its bytes with no end mark.
TEST(FlowCommands, FullTitleWithoutAnEndComparesWithinItsBytes) {
  const std::string full(kSaveTitleSize, 'q');
  struct Case {
    std::string other;
    int32_t compare;
  };
  // Against the same bytes the result is 0; with one more "q" in the other text the title is the
  // shorter and sorts first, -1; with one fewer it is the longer, 1.
  const Case cases[] = {{full, 0}, {full + "q", -1}, {full.substr(0, kSaveTitleSize - 1), 1}};
  for (const Case& c : cases) {
    ScriptHarness h;
    ScenarioAssembler a;
    const int32_t other = a.Text(c.other);
    a.Cmd("SaveTitleLength")
        .Set(Var(1, 0), Reg())
        .Cmd("CompareSaveTitle", {Imm(kCompareSaveTitleKind), Imm(other)})
        .End();
    ASSERT_TRUE(h.Install(a));
    // The array is filled directly because SetSaveTitle keeps its last byte 0 and could not
    // produce this state.
    std::memset(g_SaveTitle, 'q', sizeof g_SaveTitle);
    EXPECT_EQ(h.Run(), 0);
    // With no end mark to find, the length must stop at the size of the array.
    EXPECT_EQ(g_VarBank1[0], kSaveTitleSize);
    EXPECT_EQ(g_ScriptRegister, c.compare) << c.other.size();
  }
}

// A positive count drops up to that many frames and continues from the last one dropped, taking
// its return offset, wait state, button group and level. A count above the depth empties the
// stack; zero, a negative count or an empty stack changes nothing and the next instruction runs.
TEST(FlowCommands, PopFramesRestoresTheLastFrame) {
  struct Case {
    int32_t n;
    int32_t frames;      // frames pushed before
    int32_t leftFrames;  // frames after the pop
    bool continuesAtReturn;
  };
  const Case cases[] = {
      {1, 3, 2, true}, {3, 3, 0, true}, {10, 3, 0, true}, {0, 3, 3, false}, {-1, 3, 3, false}, {2, 0, 0, false},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    ScenarioAssembler a;
    Label back = a.NewLabel();
    a.Cmd("PopFrames", {Imm(c.n)}).Set(Var(1, 0), Imm(1)).End();
    a.Bind(back).End();
    ASSERT_TRUE(h.Install(a));
    for (int32_t i = 0; i < c.frames; ++i) {
      // The oldest frame returns to the label with a click wait at level 1.
      ASSERT_EQ(PushCallFrame(static_cast<int32_t>(a.OffsetOf(back)), i == 0 ? kWaitClick : kWaitTimed, 5 + i,
                              i == 0 ? 1 : 0),
                1);
    }
    // True when the pop reaches the oldest frame, the one pushed with the click wait, group 5 and
    // level 1.
    const int32_t popsTo = c.n >= c.frames;
    h.Run();
    EXPECT_EQ(g_CallStack.count, c.leftFrames) << c.n;
    // v1[0] is set by the instruction after PopFrames, so it stays 0 when the script continued at
    // the return offset instead.
    EXPECT_EQ(g_VarBank1[0], c.continuesAtReturn ? 0 : 1) << c.n;
    if (c.continuesAtReturn) {
      EXPECT_EQ(g_ScriptIP, a.OffsetOf(back)) << c.n;
      // The wait state of the last frame popped holds, so the script stops there.
      EXPECT_EQ(g_WaitState, popsTo ? kWaitClick : kWaitTimed) << c.n;
      EXPECT_EQ(g_ContextLevel, popsTo ? 1 : 0) << c.n;
      // Frame i was pushed with group 5 + i. Popping 1 of 3 ends on frame 2, so the group is 5 + 3
      // - 1 = 7.
      EXPECT_EQ(g_SelectedButtonGroup, popsTo ? 5 : 5 + c.frames - c.n) << c.n;
    }
  }
}

// Every piece of state the command clears is first given a value, so that a zero or null
// afterwards is its doing. The script itself must go on: v1[0] is written after the reset.
TEST(FlowCommands, ResetStacksEmptiesTheMachine) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Cmd("ResetStacks").Set(Var(1, 0), Imm(1)).End();
  ASSERT_TRUE(h.Install(a));
  // The offset 40 is never returned to, since the frames are dropped before a return could use
  // them.
  ASSERT_EQ(PushCallFrame(40, 0, 0, 0), 1);
  ASSERT_EQ(PushCallFrame(40, 0, 0, 1), 1);
  g_ContextLevel = 2;
  g_InMenuContext = 1;
  g_ButtonGroups[0] = new CButton(0, 0, nullptr);
  g_ButtonGroups[1] = new CButton(1, 0, nullptr);
  g_ChoiceMenu = new CTextBrunch();
  ResetScriptLists();
  ASSERT_EQ(AddOrClearPairList(3, 4), 1);
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_CallStack.count, 0);
  EXPECT_EQ(g_ContextLevel, 0);
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_ButtonGroups[0], nullptr);
  EXPECT_NE(g_ButtonGroups[1], nullptr);  // other groups stay
  EXPECT_EQ(g_ChoiceMenu, nullptr);
  EXPECT_EQ(g_PlainList, nullptr);
  // The command leaves group 1 alone, so the test frees it and clears the slot; a stale pointer
  // would otherwise remain in the global table.
  delete g_ButtonGroups[1];
  g_ButtonGroups[1] = nullptr;
}

// At level 2 groups 2 and 3 go while 0 and 1 stay. Level 0 is the exception: there the command
// removes nothing, not even the groups above.
TEST(FlowCommands, ClearLevelObjectsRemovesGroupsOfThisLevelAndAbove) {
  for (int32_t level : {0, 2}) {
    ScriptHarness h;
    for (int i = 0; i < 4; ++i) g_ButtonGroups[i] = new CButton(i, i, nullptr);  // group i at level i
    g_ContextLevel = level;
    EXPECT_EQ(h.RunOne("ClearLevelObjects"), kWaitEnd);
    for (int i = 0; i < 4; ++i) {
      const bool kept = level == 0 || i < level;
      EXPECT_EQ(g_ButtonGroups[i] != nullptr, kept) << level << " " << i;
      // Frees the groups that were kept; for those already removed the pointer is null and the
      // delete does nothing.
      delete g_ButtonGroups[i];
      g_ButtonGroups[i] = nullptr;
    }
  }
}

// A routine entered a level up returns past its own frames to the level
// below, and the script goes on after the call there.
TEST(FlowCommands, AReturnFromALevelGoesOnAfterTheCallBelow) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label routine = a.NewLabel(), inner = a.NewLabel();
  // v1[1] takes the register right after the call, showing that the value set in the inner routine
  // survives the return across the level.
  a.LevelCall(routine).Set(Var(1, 1), Reg()).Set(Var(1, 2), Imm(2)).End();
  // Nothing after Call(inner) runs, because the inner ReturnFromLevel discards this routine's
  // frame too. v1[3] would become 3 if only one frame were popped.
  a.Bind(routine).Call(inner).Cmd("ReturnFromLevel").Set(Var(1, 3), Imm(3)).End();
  a.Bind(inner).SetRegister(Imm(5)).Cmd("ReturnFromLevel");
  ASSERT_TRUE(h.Install(a));
  h.Run();
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_ContextLevel, 0);
  EXPECT_EQ(g_CallStack.count, 0);
  EXPECT_EQ(g_VarBank1[1], 5);
  EXPECT_EQ(g_VarBank1[2], 2);
  EXPECT_EQ(g_VarBank1[3], 0);  // the routine's own frame went with its level
}

// A level not marked since the play started counts from the clock's start.
TEST(FlowCommands, ALevelNeverMarkedCountsFromTheStart) {
  // The script runs at level 0, so k is the level itself; the two values are the first level above
  // and the last one there is.
  for (int32_t k : {1, kContextLevels - 1}) {
    ScriptHarness h;
    ScenarioAssembler a;
    a.Cmd("ElapsedSinceMark", {Imm(k)}).End();
    ASSERT_TRUE(h.Install(a));
    h.AdvanceRealTime(1000);
    h.Run();
    EXPECT_EQ(g_ScriptRegister, static_cast<int32_t>(GetRealElapsedTime())) << k;
  }
}

// The level read is the current level plus k: level 1 with k = 1 reads level 2 and gives 200,
// level 2 with k = -1 reads level 1 and gives 500. Sums of -1, 5 and 1000000 lie outside the
// levels and give 0.
TEST(FlowCommands, ElapsedSinceTheMarkOfALevel) {
  struct Case {
    int32_t level;
    int32_t k;
    int32_t expected;
  };
  // Level 1 was marked 500 ms ago, level 2 200 ms ago.
  const Case cases[] = {{1, 0, 500}, {1, 1, 200}, {2, -1, 500}, {1, -2, 0}, {4, 1, 0}, {0, 1000000, 0}};
  for (const Case& c : cases) {
    ScriptHarness h;
    ScenarioAssembler a;
    a.Cmd("ElapsedSinceMark", {Imm(c.k)}).End();
    ASSERT_TRUE(h.Install(a));
    // The clock is moved on first so that the marks 500 and 200 ms back do not fall before its
    // start.
    h.AdvanceRealTime(1000);
    g_MarkTime[1] = static_cast<int32_t>(GetRealElapsedTime() - 500);
    g_MarkTime[2] = static_cast<int32_t>(GetRealElapsedTime() - 200);
    g_ContextLevel = c.level;
    // Shows that a level out of range writes 0 to the register and does not just leave it as it
    // was.
    g_ScriptRegister = 77;
    h.Run();
    EXPECT_EQ(g_ScriptRegister, c.expected) << c.level << " " << c.k;
  }
}

TEST(FlowCommands, MarkStartsTheWaitSinceTheMark) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Mark().WaitSinceMark(Imm(100)).Set(Var(1, 0), Imm(1)).End();
  ASSERT_TRUE(h.Install(a));
  h.AdvanceRealTime(1000);  // real time runs on while no frame is drawn
  h.Run();
  // The 1000 ms that passed before the mark must not count, or the 100 ms wait would be over at
  // once.
  ASSERT_EQ(g_WaitState, kWaitSinceMark);
  EXPECT_EQ(g_MarkTime[0], static_cast<int32_t>(GetRealElapsedTime()));
  // A drawn frame moves the real clock by 17 ms: the seventh frame step sees
  // 102 ms since the mark, the first past 100.
  EXPECT_EQ(h.StepUntilRunning(20), 7);
  EXPECT_EQ(g_VarBank1[0], 1);
}

TEST(FlowCommands, MarkKeepsTheTimeOfItsOwnLevel) {
  for (int32_t level = 0; level < kContextLevels; ++level) {
    ScriptHarness h;
    h.AdvanceRealTime(700);
    // The same known value at every level makes a mark written to the wrong level visible.
    for (int32_t& t : g_MarkTime) t = 5;
    g_ContextLevel = level;
    EXPECT_EQ(h.RunOne(kOpMark), kWaitEnd);
    for (int32_t other = 0; other < kContextLevels; ++other) {
      EXPECT_EQ(g_MarkTime[other], other == level ? static_cast<int32_t>(GetRealElapsedTime()) : 5)
          << "marked at " << level << ", level " << other;
    }
    EXPECT_GE(g_MarkTime[level], 700) << level;
  }
}

// Both opcodes reach the same subroutine. Whether v1[0] gets set tells a call, which comes back,
// from a jump, which does not.
TEST(FlowCommands, JumpOrCallAndCallForm) {
  struct Case {
    const char* what;
    uint32_t opcode;
    int32_t mode;
    int32_t framesBefore;
    int32_t v1_0;  // 1 when the subroutine returned to the next instruction
    int32_t v1_1;  // 1 when the subroutine ran
  };
  const Case cases[] = {
      {"mode 0 jumps", 0x01009004, 0, 0, 0, 1},         {"other modes call", 0x01009004, 3, 0, 1, 1},
      {"call form calls", 0x01009103, 0, 0, 1, 1},      {"full stack goes on in place", 0x01009103, 0, 255, 1, 0},
      {"full stack, mode 1", 0x01009004, 1, 255, 1, 0},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    ScenarioAssembler a;
    Label sub = a.NewLabel();
    // This opcode takes a mode between the first operand and the target; the call form has no
    // mode.
    if (c.opcode == 0x01009004) {
      a.Op(c.opcode, {0xDEADBEEFu, Imm(c.mode), AtImm(sub)});
    } else {
      a.Op(c.opcode, {0xDEADBEEFu, AtImm(sub)});
    }
    a.Set(Var(1, 0), Imm(1)).End();
    a.Bind(sub).Set(Var(1, 1), Imm(1)).Return();
    ASSERT_TRUE(h.Install(a));
    // 255 frames fill the stack, so the call finds no room for its own and the script must go on
    // at the next instruction.
    for (int32_t i = 0; i < c.framesBefore; ++i) ASSERT_EQ(PushCallFrame(a.OffsetOf(sub), 0, 0, 0), 1);
    h.Run();
    if (c.framesBefore == 0) {
      // After a jump there is no frame for the subroutine's Return to pop, and the wait state is
      // still kWaitRun; after a call the script comes back and reaches End.
      EXPECT_EQ(g_WaitState, c.v1_0 ? kWaitEnd : kWaitRun) << c.what;
    }
    EXPECT_EQ(g_VarBank1[0], c.v1_0) << c.what;
    // Checked only when the stack began empty: the filler frames return to the subroutine too, so
    // v1[1] would not tell which of them ran it.
    if (c.framesBefore == 0) {
      EXPECT_EQ(g_VarBank1[1], c.v1_1) << c.what;
    }
  }
}

// The list is filled and checked to be non-null first; otherwise a list that was empty all along
// would pass.
TEST(FlowCommands, EndEmptiesThePlainList) {
  ScriptHarness h;
  ResetScriptLists();
  ASSERT_EQ(AddOrClearPairList(1, 2), 1);
  ASSERT_NE(g_PlainList, nullptr);
  EXPECT_EQ(h.RunOne(kOpEnd), kWaitEnd);
  EXPECT_EQ(g_PlainList, nullptr);
}

}  // namespace
