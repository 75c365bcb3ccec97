#include "vm/interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/opcode_registry.h"
#include "vm/opcodes.h"
#include "vm/variable_banks.h"

using namespace testing_support;

namespace {

TEST(Interpreter, ZeroLengthFirstInstructionEndsAtOnce) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Word(0x7F123400);
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 1);
  EXPECT_EQ(g_ScriptIP, 0u);
}

TEST(Interpreter, UnknownOpcodesAreSkippedByLength) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Word(0x7F123403).Word(Var(1, 0)).Word(0xFFFFFFFF);                       // unknown, length 3
  a.Word((kOpAssign & ~0xFFu) | 0x04).Word(Var(1, 1)).Word(Imm(9)).Word(0);  // assignment with another length
  a.Format(1000);                                                            // header records are not commands
  a.Set(Var(1, 2), Imm(5)).End();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank1[0], 0);
  EXPECT_EQ(g_VarBank1[1], 0);
  EXPECT_EQ(g_VarBank1[2], 5);
}

TEST(Interpreter, FailingInstructionsStopTheScript) {
  struct Case {
    const char* what;
    uint32_t opcode;
    uint32_t operands[2];
  };
  const Case cases[] = {
      {"invalid source", kOpAssign, {Var(1, 0), 0x50000000}},
      {"number as target", kOpAssign, {Imm(1), Imm(2)}},
      {"bank index 2000", kOpAdd, {Var(1, 2000), Imm(2)}},
      {"division by zero", kOpDivide, {Var(1, 0), Imm(0)}},
      {"jump into the header", kOpJumpIfZero, {Imm(0), 16}},
      {"jump past the code", kOpJumpIfZero, {Imm(0), 0x100000}},
      {"jump off a word boundary", kOpJumpIfZero, {Imm(0), 34}},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    ScenarioAssembler a;
    a.Op(c.opcode, {c.operands[0], c.operands[1]}).Set(Var(1, 5), Imm(1)).End();
    ASSERT_TRUE(h.Install(a));
    EXPECT_EQ(h.Run(), 1) << c.what;
    EXPECT_EQ(g_ScriptIP, 0u) << c.what;
    EXPECT_EQ(g_VarBank1[5], 0) << c.what;
  }
}

// The end of the code space is no instruction: a jump or a call there fails
// where it stands, like any other target outside the code, and a call pushes
// nothing.
TEST(Interpreter, JumpOrCallToTheEndOfTheCodeFails) {
  auto build = [](uint32_t opcode, uint32_t target) {
    ScenarioAssembler a;
    if (opcode == kOpCall) {
      a.Nop().Op(kOpCall, {0u});
    } else {
      a.Nop().Op(kOpJumpIfZero, {Imm(0), 0u});
    }
    a.Set(Var(1, 5), Imm(1)).End();
    ScenarioFiles files = a.Build();
    // The target is the instruction's last word.
    const size_t at = opcode == kOpCall ? 32 + 4 + 4 : 32 + 4 + 8;
    for (int b = 0; b < 4; ++b) files.scenario[at + b] = static_cast<uint8_t>(target >> (8 * b));
    return files;
  };
  for (uint32_t opcode : {kOpJumpIfZero, kOpCall}) {
    ScriptHarness probe;
    ASSERT_TRUE(probe.Install(build(opcode, 0)));
    const uint32_t end = static_cast<uint32_t>(g_ScenarioData.code.size());
    for (uint32_t target : {end, end + 4}) {
      ScriptHarness h;
      ASSERT_TRUE(h.Install(build(opcode, target)));
      EXPECT_EQ(h.Run(), 1) << opcode << " " << target;
      EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kFailed) << opcode << " " << target;
      EXPECT_EQ(g_ScriptStop.offset, 36u) << opcode << " " << target;
      EXPECT_EQ(g_VarBank1[5], 0) << opcode << " " << target;
      EXPECT_EQ(g_CallStack.count, 0) << opcode << " " << target;
    }
  }
}

// Where and why the script stopped short of its end, for the message that
// tells the player the scenario is damaged.
TEST(Interpreter, StopsAreRecordedWithTheirPlace) {
  struct Case {
    const char* what;
    ScenarioAssembler code;
    ScriptStopKind kind;
    uint32_t offset;
    uint32_t opcode;
  };
  auto build = [](auto fill) {
    ScenarioAssembler a;
    a.Nop();
    fill(a);
    return a;
  };
  const uint32_t assign = kOpAssign;
  Case cases[] = {
      {"invalid operand", build([](ScenarioAssembler& a) { a.Set(Var(1, 0), BadSource(5)).End(); }),
       ScriptStopKind::kFailed, 36, assign},
      {"no command and no length", build([](ScenarioAssembler& a) { a.Word(0x12345600).End(); }),
       ScriptStopKind::kUnknownCommand, 36, 0x12345600},
      {"runs into the end of the code", build([](ScenarioAssembler& a) { a.Nop(); }), ScriptStopKind::kEndOfCode, 40,
       0},
      {"instruction cut short", build([](ScenarioAssembler& a) {
         a.Word(0x010000FF);
         a.OmitTerminator();
       }),
       ScriptStopKind::kEndOfCode, 36, 0x010000FF},
  };
  for (Case& c : cases) {
    ScriptHarness h;
    ASSERT_TRUE(h.Install(c.code)) << c.what;
    EXPECT_EQ(h.Run(), 1) << c.what;
    EXPECT_EQ(g_ScriptStop.kind, c.kind) << c.what;
    EXPECT_EQ(g_ScriptStop.offset, c.offset) << c.what;
    EXPECT_EQ(g_ScriptStop.opcode, c.opcode) << c.what;
  }

  // An end instruction is no stop, and running again starts with a clean record.
  ScriptHarness h;
  ASSERT_TRUE(h.Install(ScenarioAssembler().Nop().End()));
  g_ScriptStop = ScriptStop{ScriptStopKind::kFailed, 99, 99};
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kNone);

  // A position outside the code.
  g_ScriptIP = 16;
  g_WaitState = kWaitRun;
  EXPECT_EQ(RunScript(), 1);
  EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kOutsideCode);
  EXPECT_EQ(g_ScriptStop.offset, 16u);
}

TEST(Interpreter, InstructionRunningPastTheCodeEnds) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Word(0x7F123410);  // claims 16 words
  a.OmitTerminator();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 1);
}

TEST(Interpreter, SkipTwoWordsLeavesItsWholeInstruction) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Op(kOpSkipTwoWords, {kOpEnd, kOpEnd}).Set(Var(1, 0), Imm(3)).End();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  EXPECT_EQ(g_VarBank1[0], 3);
}

TEST(Interpreter, CallReturnAndConditionalJump) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label sub = a.NewLabel(), skip = a.NewLabel(), done = a.NewLabel();
  a.Set(Var(1, 0), Imm(5)).Call(sub);
  a.Set(Var(1, 1), Var(1, 0)).CmpEq(Var(1, 1), Imm(6));
  a.JumpIfZero(Var(1, 1), skip).Set(Var(1, 2), Imm(1));  // taken: 6 == 6
  a.Bind(skip).CmpEq(Var(1, 1), Imm(9)).JumpIfZero(Var(1, 1), done).Set(Var(1, 3), Imm(1));
  a.Bind(done).End();
  a.Bind(sub).Add(Var(1, 0), Imm(1)).Return();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank1[0], 6);
  EXPECT_EQ(g_VarBank1[2], 1);
  EXPECT_EQ(g_VarBank1[3], 0);
  EXPECT_EQ(g_CallStack.count, 0);
}

TEST(Interpreter, RelativeJumpBackOverAFourWordInstruction) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label loop = a.NewLabel(), out = a.NewLabel();
  a.Bind(loop).Op(kOpIndexedAdd, {Var(1, 0), Imm(0), Imm(0), Imm(1)});
  a.Set(Var(1, 1), Var(1, 0)).CmpLess(Var(1, 1), Imm(3)).JumpIfZero(Var(1, 1), out);
  a.RelativeJump(loop);
  a.Bind(out).End();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_VarBank1[0], 3);

  // The word count of the classic idle loop: back over a four-word instruction.
  ScenarioAssembler b;
  Label top = b.NewLabel();
  b.Bind(top).Op(0x7F000004, {0, 0, 0}).RelativeJump(top);
  ScenarioFiles files = b.Build();
  EXPECT_EQ(files.scenario[32 + 20], 0xFA);  // -6
}

TEST(Interpreter, DeepCallsAndAFullStack) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label sub = a.NewLabel(), out = a.NewLabel();
  a.Call(sub).End();
  // Each level counts and calls itself; the 256th call does not fit, goes on
  // in place, and the returns unwind every frame.
  a.Bind(sub).Inc(Var(1, 0)).Set(Var(1, 1), Var(1, 0)).CmpLess(Var(1, 1), Imm(300));
  a.JumpIfZero(Var(1, 1), out).Call(sub);
  a.Bind(out).Return();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank1[0], 255);
  EXPECT_EQ(g_CallStack.count, 0);
}

TEST(Interpreter, HaltAndEndSetTheirWaitStates) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Halt().End();
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_WaitState, kWaitHalt);
  EXPECT_EQ(h.Run(), 0);  // not serviced
  g_WaitState = kWaitRun;
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
}

TEST(Interpreter, NotRunningWithoutAScript) {
  ScriptHarness h;
  EXPECT_EQ(h.Run(), 1);
  EXPECT_EQ(ExecuteInstruction(32, &g_WaitState, &g_PendingFx), 0u);
}

TEST(Interpreter, SnapshotsFromScript) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.Set(Var(1, 0), Imm(11)).PushBank(1).Set(Var(1, 0), Imm(22)).PopBank(2).PopBank(2).End();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  EXPECT_EQ(g_VarBank2[0], 11);
  EXPECT_EQ(g_VarBank1[0], 22);
  EXPECT_EQ(g_BankSnapshotCount, 0);
}

}  // namespace

namespace {

TEST(Interpreter, LevelCallAndReturnFromLevel) {
  ScriptHarness h;
  ScenarioAssembler a;
  Label menu = a.NewLabel(), inner = a.NewLabel();
  a.LevelCall(menu).Set(Var(1, 2), Imm(1)).End();
  // At level 1 a plain call and its return stay at the level; the return from
  // the level pops both of the level's frames at once.
  a.Bind(menu).Set(Var(1, 0), Imm(1)).Call(inner);
  a.Set(Var(1, 9), Imm(9)).Return();  // never reached
  a.Bind(inner).Set(Var(1, 1), Imm(1)).Op(kOpReturnFromLevel);
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_WaitState, kWaitEnd);
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_VarBank1[1], 1);
  EXPECT_EQ(g_VarBank1[2], 1);
  EXPECT_EQ(g_VarBank1[9], 0);
  EXPECT_EQ(g_ContextLevel, 0);
  EXPECT_EQ(g_CallStack.count, 0);
}

// The stop names its true reason, not an invalid operand.
TEST(Interpreter, LevelCallThatCannotRaiseTheLevelStops) {
  struct Case {
    const char* what;
    int32_t level;
    int frames;
    const char* reason;
  };
  const Case cases[] = {{"top level", 4, 0, "at the highest one"}, {"full stack", 0, 255, "call stack full"}};
  for (const Case& c : cases) {
    ScriptHarness h;
    ScenarioAssembler a;
    Label target = a.NewLabel();
    a.LevelCall(target).End();
    a.Bind(target).End();
    ASSERT_TRUE(h.Install(a));
    g_ContextLevel = c.level;
    for (int i = 0; i < c.frames; ++i) PushCallFrame(32, 0, 0, 0);
    EXPECT_EQ(h.Run(), 1) << c.what;
    EXPECT_EQ(g_ContextLevel, c.level) << c.what;
    EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kFailed) << c.what;
    ASSERT_NE(g_ScriptStop.reason, nullptr) << c.what;
    EXPECT_NE(std::string(g_ScriptStop.reason).find(c.reason), std::string::npos) << g_ScriptStop.reason;
  }
}

// The scenario's last instruction counts more words than the image holds:
// it would take the zero word after the image as an operand and go on into
// the menu's idle program. It stops the script with the end-of-code report
// instead, however often the frame steps run.
TEST(Interpreter, AnInstructionRunningIntoThePadStopsAtTheEndOfTheCode) {
  struct Case {
    const char* what;
    std::vector<uint32_t> words;  // after a first Nop at 32
    uint32_t stopOffset;
  };
  const Case cases[] = {
      {"a command one word short", {kOpSetRegister}, 36},
      {"an unknown opcode two words short", {0x7F000004, 1}, 36},
      {"a command ending with the image", {kOpSetRegister, 5}, 44},
  };
  for (const Case& c : cases) {
    ScriptHarness h;
    ScenarioAssembler a;
    a.Nop();
    for (uint32_t w : c.words) a.Word(w);
    a.OmitTerminator();
    ASSERT_TRUE(h.Install(a)) << c.what;
    g_ScriptRegister = 0;
    EXPECT_EQ(h.Run(), 1) << c.what;
    for (int i = 0; i < 5 && !h.Ended(); ++i) h.Step();
    EXPECT_TRUE(h.Ended()) << c.what;
    EXPECT_EQ(g_ScriptStop.kind, ScriptStopKind::kEndOfCode) << c.what;
    EXPECT_EQ(g_ScriptStop.offset, c.stopOffset) << c.what;
    EXPECT_EQ(g_WaitState, kWaitRun) << c.what;
    EXPECT_EQ(g_ScriptRegister, c.words.size() == 2 && c.words[0] == kOpSetRegister ? 5 : 0) << c.what;
  }
}

TEST(Interpreter, TimedWaitRunsOnTheFrameClock) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.TimedWait(Imm(100)).Set(Var(1, 0), Imm(1)).End();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  EXPECT_EQ(g_WaitState, kWaitTimed);
  // Frame times 17 .. 119: past 100 ms on the seventh frame step.
  EXPECT_EQ(h.StepUntilRunning(50), 7);
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_WaitState, kWaitEnd);
}

TEST(Interpreter, ClickWaitWithoutLimitHoldsUntilInput) {
  ScriptHarness h;
  ScenarioAssembler a;
  a.ClickWait(Imm(0)).End();
  ASSERT_TRUE(h.Install(a));
  h.Run();
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(h.StepFrames(300), 1);  // each frame is drawn
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(h.Now(), 17u + 300u * 17u);
}

// Debug builds name each unbuilt or unknown opcode a scenario meets on stderr,
// once per opcode however many there are, and again after a reset.
TEST(Interpreter, NamesEachUnrunnableOpcodeOncePerRun) {
#ifdef NDEBUG
  GTEST_SKIP() << "release builds do not report";
#endif
  struct ReportsBackOn {
    ~ReportsBackOn() { SetOpcodeReports(true); }
  } restore;
  ScriptHarness h;
  static const OpcodeDef kUnbuilt[] = {{0x7E000102, "TestUnbuilt", "n", nullptr}};
  ASSERT_EQ(RegisterOpcodeGroup("test", kUnbuilt), 1);
  ScenarioAssembler a;
  constexpr uint32_t kUnknownCount = 100;
  for (int pass = 0; pass < 2; ++pass) {
    a.Word(0x7E000102).Word(0);
    for (uint32_t i = 0; i < kUnknownCount; ++i) a.Word(0x7F000001 | (i << 8));
  }
  a.Set(Var(1, 0), Imm(7)).End();

  auto run = [&] {
    g_VarBank1[0] = 0;
    testing::internal::CaptureStderr();
    const bool installed = h.Install(a);
    if (installed) h.Run();
    std::string err = testing::internal::GetCapturedStderr();
    return installed ? err : std::string("not installed");
  };
  auto lines = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };

  for (int round = 0; round < 2; ++round) {
    const std::string err = run();
    EXPECT_EQ(lines(err, "\n"), kUnknownCount + 1) << err;
    EXPECT_EQ(lines(err, "skipped without handler TestUnbuilt (0x7E000102) at offset 32"), 1u) << err;
    EXPECT_EQ(lines(err, "skipped unknown 0x7F000001 at offset 40"), 1u) << err;
    EXPECT_EQ(lines(err, "skipped unknown 0x7F006301 "), 1u) << err;
    EXPECT_EQ(g_VarBank1[0], 7);
  }

  SetOpcodeReports(false);
  EXPECT_EQ(run(), "");
  EXPECT_EQ(g_VarBank1[0], 7);
}

}  // namespace
