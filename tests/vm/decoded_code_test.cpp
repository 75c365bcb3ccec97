// The interpreter decodes each position of the code space once and keeps
// what it found. These cases reach positions in the orders that a cache could
// get wrong: the middle of an instruction after its start and the other way
// round, the last words of the code space, a length of 0, an opcode without a
// row, the menu idle program, a position restored from a save, and a code
// space or registry that changed after positions were decoded.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "core/byte_io.h"
#include "script/opcode_groups.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "vm/call_stack.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/opcodes.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

// Runs the installed script from ip; 1 when it ended, 0 at a wait.
int RunFrom(uint32_t ip) {
  g_ScriptIP = ip;
  g_WaitState = kWaitRun;
  return RunScript();
}

// The size of the code space an image of this many bytes gets: the image,
// its pad to a word and one zero word, then the menu idle program.
uint32_t CodeSpaceEnd(size_t imageBytes) {
  return static_cast<uint32_t>((imageBytes + 3) / 4 * 4 + 4 + 4 * kMenuIdleProgramWords);
}

// 32: a command that skips two words, which are an increment of v0 (36: its
// opcode, 40: its operand); 44: the end; 48: the zero word after the code;
// 52: the pad before the idle program.
ScenarioAssembler SkipOverAnIncrement() {
  ScenarioAssembler a;
  a.Op(kOpSkipTwoWords, {kOpIncrement, Var(1, 0)}).End();
  return a;
}

struct Visit {
  uint32_t start;
  int32_t added;  // to v0
  int ended;      // RunScript's result
  ScriptStopKind stop;
  uint32_t stopOffset;
  uint32_t stopOpcode;
};

// What each start position does, however often and in whatever order the
// positions are reached.
constexpr Visit kSkipOverAnIncrement[] = {
    {32, 0, 0, ScriptStopKind::kNone, 0, 0},
    {36, 1, 0, ScriptStopKind::kNone, 0, 0},
    {40, 0, 1, ScriptStopKind::kUnknownCommand, 40, 0x10000000},  // the operand word: length 0
    {48, 0, 1, ScriptStopKind::kEndOfCode, 48, 0},
    {52, 0, 1, ScriptStopKind::kEndOfCode, 52, 0},
};

const Visit& VisitAt(uint32_t start) {
  for (const Visit& v : kSkipOverAnIncrement) {
    if (v.start == start) return v;
  }
  return kSkipOverAnIncrement[0];
}

TEST(DecodedPositions, EveryStartDecodesAsItsWordsSayInAnyOrder) {
  const std::vector<uint32_t> orders[] = {
      {32, 36, 32, 40, 36, 48, 40, 52, 32},
      {40, 36, 32, 36, 52, 32, 48, 40, 36},
      {36, 36, 40, 40, 32, 32},
  };
  for (const std::vector<uint32_t>& order : orders) {
    ScriptHarness h;
    ASSERT_TRUE(h.Install(SkipOverAnIncrement()));
    int32_t v0 = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      const Visit& v = VisitAt(order[i]);
      EXPECT_EQ(RunFrom(v.start), v.ended) << "visit " << i << " at " << v.start;
      v0 += v.added;
      EXPECT_EQ(g_VarBank1[0], v0) << "visit " << i << " at " << v.start;
      EXPECT_EQ(g_ScriptStop.kind, v.stop) << "visit " << i << " at " << v.start;
      if (v.ended == 0) {
        EXPECT_EQ(g_WaitState, kWaitEnd) << "visit " << i << " at " << v.start;
      } else {
        EXPECT_EQ(g_ScriptStop.offset, v.stopOffset) << "visit " << i << " at " << v.start;
        EXPECT_EQ(g_ScriptStop.opcode, v.stopOpcode) << "visit " << i << " at " << v.start;
      }
    }
  }
}

// One run passes an instruction from its start, then jumps back into its
// middle, where the skipped words are an instruction of their own.
TEST(DecodedPositions, AJumpIntoTheMiddleOfAnInstructionRunsTheWordsThere) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label out = a.NewLabel();
  a.Op(kOpSkipTwoWords, {kOpIncrement, Var(1, 0)});  // 32; the increment at 36
  a.Inc(Var(1, 1)).Set(Var(1, 2), Var(1, 1)).CmpLess(Var(1, 2), Imm(3)).JumpIfZero(Var(1, 2), out);
  a.Op(kOpJump, {36u});
  a.Bind(out).End();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank1[1], 3);
  EXPECT_EQ(g_VarBank1[0], 2);
}

// A return offset restored from a save may name the middle of what the
// script ran through as one instruction.
TEST(DecodedPositions, ARestoredReturnIntoAnInstructionsMiddle) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Return();                                        // 32
  a.Op(kOpSkipTwoWords, {kOpIncrement, Var(1, 0)});  // 36; the increment at 40
  a.End();                                           // 48
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(RunFrom(36), 0);
  EXPECT_EQ(g_VarBank1[0], 0);

  std::vector<uint8_t> block;
  ByteWriter w(&block);
  w.U32(1);
  w.U32(40);  // the frame's return offset
  w.U32(0);
  w.U32(0);
  ByteReader r(block);
  ASSERT_EQ(LoadCallStack(r), 16u);
  EXPECT_EQ(RunFrom(32), 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_CallStack.count, 0);
}

// The last words of the code space: the zero pad before the idle program,
// the idle program's words and the end itself. The script's own jumps stay
// inside the scenario's image: the idle program is the menu's.
TEST(DecodedPositions, JumpsToTheLastWordsOfTheCodeSpace) {
  ScenarioAssembler probe;
  probe.Op(kOpJump, {0u}).End();
  const uint32_t imageBytes = static_cast<uint32_t>(probe.Build().scenario.size());
  const uint32_t end = CodeSpaceEnd(imageBytes);
  const uint32_t idle = end - 4 * kMenuIdleProgramWords;
  struct Case {
    const char* what;
    uint32_t target;
    ScriptStopKind stop;
    uint32_t offset;
    uint32_t opcode;
  };
  const Case cases[] = {
      {"the pad", idle - 4, ScriptStopKind::kFailed, 32, kOpJump},
      {"the idle program's first word", idle, ScriptStopKind::kFailed, 32, kOpJump},
      {"an operand of the idle transition", idle + 4, ScriptStopKind::kFailed, 32, kOpJump},
      {"the idle program's jump back", idle + 16, ScriptStopKind::kFailed, 32, kOpJump},
      {"the last word", end - 4, ScriptStopKind::kFailed, 32, kOpJump},
      {"the end", end, ScriptStopKind::kFailed, 32, kOpJump},
      {"past the end", end + 4, ScriptStopKind::kFailed, 32, kOpJump},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 2; ++round) {
      ScriptHarness h;
      ScenarioAssembler a;
      a.Op(kOpJump, {c.target}).End();
      ASSERT_TRUE(h.Install(a)) << c.what;
      ASSERT_EQ(g_ScenarioData.code.size(), end) << c.what;
      ASSERT_EQ(g_ScenarioData.idleProgramOffset, idle) << c.what;
      // The second round reaches the target once more, now decoded.
      if (round == 1) RunFrom(32);
      EXPECT_EQ(RunFrom(32), 1) << c.what;
      EXPECT_EQ(g_ScriptStop.kind, c.stop) << c.what;
      EXPECT_EQ(g_ScriptStop.offset, c.offset) << c.what;
      EXPECT_EQ(g_ScriptStop.opcode, c.opcode) << c.what;
    }
  }
}

// The idle program's transition goes on at its jump back, which returns to
// the transition: the same two positions whatever was decoded at those
// offsets for the scenario installed before.
TEST(DecodedPositions, TheIdleProgramAfterALongerScenario) {
  ScriptHarness h;
  ScenarioAssembler longer;
  for (int i = 0; i < 20; ++i) longer.Nop();
  longer.End();
  ASSERT_TRUE(h.Install(longer));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);

  ScenarioAssembler shorter;
  shorter.Inc(Var(1, 0)).End();
  ASSERT_TRUE(h.Install(shorter));
  const uint32_t idle = g_ScenarioData.idleProgramOffset;
  ASSERT_LT(idle, 32u + 4 * 20);  // a Nop of the longer scenario stood there
  for (int round = 0; round < 3; ++round) {
    g_WaitState = kWaitRun;
    EXPECT_EQ(ExecuteInstruction(idle, &g_WaitState, &g_PendingFx), idle + 16) << round;
    EXPECT_EQ(ExecuteInstruction(idle + 16, &g_WaitState, &g_PendingFx), idle) << round;
  }
  EXPECT_EQ(ExecuteInstruction(idle + 20, &g_WaitState, &g_PendingFx), 0u);
  EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kEndOfCode);
  EXPECT_EQ(g_ScriptStop.offset, idle + 20);
}

// A new scenario at the same offsets runs as its own words say; once none is
// installed no offset is a position.
TEST(DecodedPositions, AReloadedScenarioRunsItsOwnWords) {
  ScriptHarness h;
  ScenarioAssembler first;
  first.Set(Var(1, 0), Imm(1)).End();  // 32, 44
  ASSERT_TRUE(h.Install(first));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_VarBank1[0], 1);

  ScenarioAssembler second;
  second.Inc(Var(1, 0)).Inc(Var(1, 0)).Inc(Var(1, 0)).End();  // 32, 40, 48, 56
  ASSERT_TRUE(h.Install(second));
  g_VarBank1[0] = 0;
  EXPECT_EQ(RunFrom(32), 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank1[0], 3);
  // 44 ended the first scenario and is an operand word now: length 0.
  EXPECT_EQ(RunFrom(44), 1);
  EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kUnknownCommand);
  // 48 was the first scenario's zero word and is an increment now.
  g_VarBank1[0] = 0;
  EXPECT_EQ(RunFrom(48), 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank1[0], 1);

  ASSERT_TRUE(h.Install(first));
  g_VarBank1[0] = 0;
  EXPECT_EQ(RunFrom(48), 1);
  EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kEndOfCode);
  EXPECT_EQ(g_VarBank1[0], 0);

  FreeScenario();
  EXPECT_EQ(RunFrom(32), 1);
  EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kOutsideCode);
  EXPECT_EQ(g_ScriptStop.offset, 32u);
}

// Counts its operand into v0.
bool CountIntoV0(ScriptInstruction& in) {
  g_VarBank1[0] += in.args.RawInt();
  return true;
}

// 32: a jump to 80, which is an increment of v0 in the longer scenario and
// lies past the end of the shorter one's code space.
ScenarioAssembler JumpTo80(bool longer) {
  ScenarioAssembler a;
  a.Op(kOpJump, {80u});
  if (longer) {
    for (int i = 0; i < 10; ++i) a.Nop();
    a.Inc(Var(1, 0));
  }
  a.End();
  return a;
}

// The same jump words reach a position in one scenario and fail in the
// other, whichever was installed before and however often each one runs.
TEST(DecodedPositions, AJumpTargetIsCheckedAgainstTheInstalledCode) {
  ScriptHarness h;
  const bool order[] = {true, false, false, true, true, false, true};
  for (size_t i = 0; i < std::size(order); ++i) {
    const bool longer = order[i];
    ASSERT_TRUE(h.Install(JumpTo80(longer))) << i;
    if (!longer) {
      ASSERT_LT(g_ScenarioData.code.size(), 80u) << i;
    }
    for (int round = 0; round < 2; ++round) {
      g_VarBank1[0] = 0;
      if (longer) {
        EXPECT_EQ(RunFrom(32), 0) << i << " round " << round;
        EXPECT_EQ(g_WaitState, kWaitEnd) << i << " round " << round;
        EXPECT_EQ(g_VarBank1[0], 1) << i << " round " << round;
      } else {
        EXPECT_EQ(RunFrom(32), 1) << i << " round " << round;
        EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kFailed) << i << " round " << round;
        EXPECT_EQ(g_ScriptStop.offset, 32u) << i << " round " << round;
        EXPECT_EQ(g_ScriptStop.opcode, kOpJump) << i << " round " << round;
        EXPECT_EQ(g_VarBank1[0], 0) << i << " round " << round;
      }
    }
  }
}

// A jump is decoded to its target only while the registry's row for it is
// the jump command: a group that gives its opcode another handler gets that
// handler run, and the jump comes back with the registry.
TEST(DecodedPositions, AJumpFollowsTheRegistry) {
  ScriptHarness h;
  ASSERT_TRUE(h.Install(JumpTo80(true)));
  SetOpcodeReports(false);
  struct ReportsBackOn {
    ~ReportsBackOn() { SetOpcodeReports(true); }
  } restore;
  EXPECT_EQ(RunFrom(32), 0);
  EXPECT_EQ(g_VarBank1[0], 1);

  ClearOpcodeRegistry();
  static const OpcodeDef kCountingJump[] = {{kOpJump, "TestCount", "n", &CountIntoV0}};
  ASSERT_EQ(RegisterOpcodeGroup("test", kCountingJump), 1);
  // The operand is counted and the script goes on after the jump, through
  // commands that no group knows now, to the zero word after the code.
  EXPECT_EQ(RunFrom(32), 1);
  EXPECT_EQ(g_VarBank1[0], 81);
  EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kEndOfCode);

  ASSERT_EQ(InitOpcodeRegistry(), 1);
  EXPECT_EQ(RunFrom(32), 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank1[0], 82);
}

// A position decoded while its opcode had no row is skipped; once a group
// registers the opcode the same position runs it, and after the registry is
// made again without it the position is skipped again.
TEST(DecodedPositions, AnOpcodeSkippedUntilItIsRegistered) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Word(0x7E000102).Word(5).Inc(Var(1, 1)).End();
  ASSERT_TRUE(h.Install(a));
  SetOpcodeReports(false);
  struct ReportsBackOn {
    ~ReportsBackOn() { SetOpcodeReports(true); }
  } restore;

  EXPECT_EQ(RunFrom(32), 0);
  EXPECT_EQ(RunFrom(32), 0);
  EXPECT_EQ(g_VarBank1[0], 0);
  EXPECT_EQ(g_VarBank1[1], 2);

  static const OpcodeDef kCounting[] = {{0x7E000102, "TestCount", "n", &CountIntoV0}};
  ASSERT_EQ(RegisterOpcodeGroup("test", kCounting), 1);
  EXPECT_EQ(RunFrom(32), 0);
  EXPECT_EQ(g_VarBank1[0], 5);
  EXPECT_EQ(g_VarBank1[1], 3);

  ASSERT_EQ(InitOpcodeRegistry(), 1);
  EXPECT_EQ(RunFrom(32), 0);
  EXPECT_EQ(g_VarBank1[0], 5);
  EXPECT_EQ(g_VarBank1[1], 4);
}

}  // namespace
