/*
 * Pins how operand words are decoded and how the variable opcodes change the banks and the script
 * register. The table tests call the decoders and the Exec functions directly and compare both the
 * return value and what is left in the target. The last three tests send the same opcodes through
 * ScriptHarness instead, as single instructions or assembled scripts. Banks and register are
 * globals, so a test builds its harness first, since that start zeroes the banks, and then writes
 * the cells it needs.
 */
#include "vm/operands.h"

#include <gtest/gtest.h>

#include <climits>

#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "vm/interpreter.h"
#include "vm/opcodes.h"

using namespace testing_support;

namespace {

TEST(Operands, DecoderTable) {
  ScriptHarness h;
  g_VarBank1[10] = 111;
  g_VarBank2[0] = 222;
  g_VarBank3[1999] = 333;
  g_ScriptRegister = 444;
  struct Case {
    uint32_t word;
    int ok;
    int32_t value;
  };
  // The top four bits of a word choose the source and the low 28 bits are its field. Source 0
  // takes the field as a signed number: 0x0FFFFFFF has all 28 bits set and gives -1, while
  // 0x07FFFFFF and 0x08000000 are the two ends of the range. Sources 1 to 3 take it as a bank
  // index, so 0x300007CF is cell 0x7CF = 1999 of bank 3, the last valid one.
  const Case cases[] = {
      {0x0FFFFFFF, 1, -1},  {0x07FFFFFF, 1, 134217727}, {0x08000000, 1, -134217728},
      {0x00000000, 1, 0},   {0x1000000A, 1, 111},       {0x20000000, 1, 222},
      {0x300007CF, 1, 333}, {0x40000000, 1, 444},       {0x4ABCDEF0, 1, 444},  // the register ignores its field
      {0x100007D0, 0, 0},                                                      // index 2000
      {0x1FFFFFFF, 0, 0},                                                      // index -1
      {0x50000000, 0, 0},   {0xF0000001, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(EvalOperand(c.word, &v), c.ok) << std::hex << c.word;
    // The value is compared only after a success, so what a failed decode leaves in v is not
    // pinned here.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << std::hex << c.word;
    }
  }
}

TEST(Operands, IndexedDecoder) {
  ScriptHarness h;
  g_VarBank1[4] = 7;
  g_VarBank3[7] = 70;
  int32_t v = 0;
  // The second operand is decoded first to get the index: bank 1 cell 4 holds 7, and cell 7 of
  // bank 3 holds 70.
  EXPECT_EQ(EvalIndexedOperand(Var(3, 0), Var(1, 4), &v), 1);
  EXPECT_EQ(v, 70);
  EXPECT_EQ(EvalIndexedOperand(Imm(0), Imm(12), &v), 1);  // source 0 gives the index itself
  EXPECT_EQ(v, 12);
  g_ScriptRegister = 9;
  // The register has no cells, so the index 1500 has no effect on the result.
  EXPECT_EQ(EvalIndexedOperand(Reg(), Imm(1500), &v), 1);
  EXPECT_EQ(v, 9);
  // Three ways to fail: an unknown source, an index operand that does not decode, and an index one
  // past the last cell, 1999.
  EXPECT_EQ(EvalIndexedOperand(BadSource(5), Imm(1), &v), 0);
  EXPECT_EQ(EvalIndexedOperand(Var(1, 0), BadSource(6), &v), 0);
  EXPECT_EQ(EvalIndexedOperand(Var(1, 0), Imm(2000), &v), 0);
}

TEST(Operands, BinaryOperationTable) {
  ScriptHarness h;
  struct Case {
    uint32_t opcode;
    int32_t t, s;
    int ok;
    // What the target holds afterwards. In the rows with ok 0 it equals t, because a refused
    // operation must leave its target alone.
    int32_t result;
  };
  // Arithmetic wraps at 32 bits: 0x10000 * 0x10000 is 2^32, whose low word is 0. Division
  // truncates toward zero, so -7 / 2 is -3 and the remainder is -7 - (-3 * 2) = -1. INT_MIN / -1
  // has no 32-bit quotient and is undefined in plain C++, so the rows pin INT_MIN with remainder
  // 0. Comparisons and logical operations store 1 or 0, not an operand's value: 5 and -3 give 1.
  const Case cases[] = {
      {kOpAssign, 3, 9, 1, 9},
      {kOpAdd, 3, 9, 1, 12},
      {kOpAdd, INT_MAX, 1, 1, INT_MIN},
      {kOpSubtract, INT_MIN, 1, 1, INT_MAX},
      {kOpMultiply, 0x10000, 0x10000, 1, 0},
      {kOpMultiply, -3, 5, 1, -15},
      {kOpDivide, -7, 2, 1, -3},
      {kOpRemainder, -7, 2, 1, -1},
      {kOpDivide, INT_MIN, -1, 1, INT_MIN},
      {kOpRemainder, INT_MIN, -1, 1, 0},
      {kOpDivide, 5, 0, 0, 5},
      {kOpRemainder, 5, 0, 0, 5},
      {kOpBitAnd, 0x0F0, 0x3C, 1, 0x030},
      {kOpBitOr, 0x0F0, 0x3C, 1, 0x0FC},
      {kOpEqual, 4, 4, 1, 1},
      {kOpEqual, 4, 5, 1, 0},
      {kOpLess, -1, 0, 1, 1},
      {kOpGreater, -1, 0, 1, 0},
      {kOpLessEqual, 2, 2, 1, 1},
      {kOpGreaterEqual, 1, 2, 1, 0},
      {kOpLogicalAnd, 5, -3, 1, 1},
      {kOpLogicalAnd, 5, 0, 1, 0},
      {kOpLogicalOr, 0, 0, 1, 0},
      {kOpLogicalOr, 0, -2, 1, 1},
      {kOpNotEqual, 1, 2, 1, 1},
      {kOpIncrement, 1, 2, 0, 1},  // a unary opcode is no binary operation
      {0x02000C03, 1, 2, 0, 1},    // no such operation
  };
  for (const Case& c : cases) {
    // Both cells are written anew for each row, since the row before left its result in the
    // target.
    g_VarBank1[5] = c.t;
    g_VarBank2[6] = c.s;
    EXPECT_EQ(ExecVarBinaryOp(c.opcode, Var(1, 5), Var(2, 6)), c.ok) << std::hex << c.opcode;
    EXPECT_EQ(g_VarBank1[5], c.result) << std::hex << c.opcode << std::dec << " " << c.t << "," << c.s;
  }
}

TEST(Operands, UnaryOperationTable) {
  ScriptHarness h;
  struct Case {
    uint32_t opcode;
    int32_t t;
    int ok;
    int32_t result;
  };
  const Case cases[] = {
      {kOpIncrement, 1, 1, 2},
      {kOpIncrement, INT_MAX, 1, INT_MIN},
      {kOpDecrement, INT_MIN, 1, INT_MAX},
      {kOpBitNot, 0, 1, -1},
      {kOpAssign, 3, 0, 3},
  };
  for (const Case& c : cases) {
    // The register is the target here, which shows that unary operations write to it as they do to
    // a bank cell.
    g_ScriptRegister = c.t;
    EXPECT_EQ(ExecVarUnaryOp(c.opcode, Reg()), c.ok) << std::hex << c.opcode;
    EXPECT_EQ(g_ScriptRegister, c.result) << std::hex << c.opcode;
  }
}

TEST(Operands, BadTargetsAndSourcesChangeNothing) {
  ScriptHarness h;
  g_VarBank1[0] = 10;
  EXPECT_EQ(ExecVarBinaryOp(kOpAssign, Imm(3), Imm(1)), 0);  // a number is no variable
  EXPECT_EQ(ExecVarBinaryOp(kOpAssign, BadSource(5), Imm(1)), 0);
  EXPECT_EQ(ExecVarBinaryOp(kOpAssign, Var(1, 0), BadSource(9)), 0);  // failing source
  EXPECT_EQ(ExecVarBinaryOp(kOpAssign, Var(1, 0), Var(2, 2000)), 0);
  EXPECT_EQ(ExecVarBinaryOp(kOpAssign, Var(3, 2000), Imm(1)), 0);
  EXPECT_EQ(ExecVarUnaryOp(kOpIncrement, Imm(0)), 0);
  // Bank 1 cell 0 was the target of two assignments whose sources failed, so the 10 shows that the
  // source is checked before anything is stored.
  EXPECT_EQ(g_VarBank1[0], 10);
}

TEST(Operands, IndexedOperations) {
  ScriptHarness h;
  // Bank 1 cell 4 holds the index 17, so the increment lands in bank 3 cell 17 and takes it from
  // 100 to 101.
  g_VarBank1[4] = 17;
  g_VarBank3[17] = 100;
  EXPECT_EQ(ExecIndexedVarUnaryOp(kOpIndexedIncrement, Var(3, 0), Var(1, 4)), 1);
  EXPECT_EQ(g_VarBank3[17], 101);

  g_VarBank2[3] = 5;
  // bank3[bank1[4]] += bank2[3]
  EXPECT_EQ(ExecIndexedVarBinaryOp(kOpIndexedAdd, Var(3, 0), Var(1, 4), Var(2, 0), Imm(3)), 1);
  // 101 from the increment above plus the 5 in bank 2 cell 3.
  EXPECT_EQ(g_VarBank3[17], 106);
  // An immediate source bank gives the index value itself.
  EXPECT_EQ(ExecIndexedVarBinaryOp(kOpIndexedAssign, Var(1, 0), Imm(9), Imm(0), Imm(-4)), 1);
  EXPECT_EQ(g_VarBank1[9], -4);
  // A number cannot stand as the target bank. In the next call the source pair gives 0, so the
  // division is refused and cell 9 keeps its -4.
  EXPECT_EQ(ExecIndexedVarBinaryOp(kOpIndexedAssign, Imm(0), Imm(9), Imm(0), Imm(1)), 0);
  EXPECT_EQ(ExecIndexedVarBinaryOp(kOpIndexedDivide, Var(1, 0), Imm(9), Imm(0), Imm(0)), 0);
  EXPECT_EQ(g_VarBank1[9], -4);
  EXPECT_EQ(ExecIndexedVarUnaryOp(kOpIndexedBitNot, Var(2, 0), Imm(-1)), 0);
}

TEST(Operands, VariableCommandsFailOrRunOn) {
  struct Case {
    const char* what;
    uint32_t opcode;
    std::vector<Operand> operands;
    int32_t outcome;
  };
  // Reaching kWaitEnd means that the instruction let the script run on. Clearing an unknown bank,
  // pushing bank 4 and popping an empty stack are passed over in this way, while an operand that
  // does not decode, a target that is a number or a remainder by 0 fails the instruction.
  const Case cases[] = {
      {"assign", kOpAssign, {Var(1, 0), Imm(1)}, kWaitEnd},
      {"assign to a number", kOpAssign, {Imm(0), Imm(1)}, ScriptHarness::kInstructionFailed},
      {"source 5", kOpAdd, {Var(1, 0), BadSource(5)}, ScriptHarness::kInstructionFailed},
      {"index 2000", kOpIncrement, {Var(3, 2000)}, ScriptHarness::kInstructionFailed},
      {"remainder by 0", kOpRemainder, {Var(1, 0), Imm(0)}, ScriptHarness::kInstructionFailed},
      {"indexed through a bad index", kOpIndexedBitNot, {Var(1, 0), BadSource(7)}, ScriptHarness::kInstructionFailed},
      {"clear an unknown bank", kOpClearBank, {9}, kWaitEnd},
      {"push bank 4 is ignored", kOpPushBank, {Imm(4)}, kWaitEnd},
      {"pop from an empty stack is ignored", kOpPopBank, {Imm(1)}, kWaitEnd},
      {"push through a bad operand", kOpPushBank, {BadSource(8)}, ScriptHarness::kInstructionFailed},
  };
  for (const Case& c : cases) {
    // Built inside the loop so that each row starts from a fresh machine; the pop row counts on an
    // empty stack.
    ScriptHarness h;
    EXPECT_EQ(h.RunOne(c.opcode, c.operands), c.outcome) << c.what;
  }
}

TEST(Operands, VariableCommandsRunFromScript) {
  ScriptHarness h;
  ScenarioAssembler a;
  // The script stores 7, multiplies it to 42, copies that from bank 1 cell 0 to bank 3 cell 2,
  // then clears bank 2.
  a.Set(Var(1, 0), Imm(7))
      .Op(kOpMultiply, {Var(1, 0), Imm(6)})
      .Op(kOpIndexedAssign, {Var(3, 0), Imm(2), Var(1, 0), Imm(0)})
      .Op(kOpClearBank, {2})
      .End();
  // Gives the clear something to erase. It has to come after the harness is built, or the 9 would
  // already be gone.
  g_VarBank2[100] = 9;
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_VarBank1[0], 42);
  EXPECT_EQ(g_VarBank3[2], 42);
  EXPECT_EQ(g_VarBank2[100], 0);
}

// A game starts with its banks at zero whatever a run before left in them:
// the scenario reads zeros back.
TEST(Operands, AGameStartsWithItsBanksAtZero) {
  // Written before the harness exists, as leftovers of an earlier run. Cell 1999 is the last of
  // its bank, so a clear that stops short would show.
  g_VarBank1[4] = 5;
  g_VarBank3[5] = 6;
  g_VarBank3[1999] = 7;
  ScriptHarness h;  // the engine's start
  ScenarioAssembler a;
  a.Set(Var(1, 0), Var(3, 5)).Set(Var(1, 1), Var(3, 1999)).Set(Var(1, 2), Var(1, 4)).End();
  // The -1 marks prove that the script itself copied the zeros: without them, the cells would read
  // 0 even if it never ran.
  g_VarBank1[0] = g_VarBank1[1] = g_VarBank1[2] = -1;
  ASSERT_TRUE(h.Install(a));
  EXPECT_EQ(h.Run(), 0);
  EXPECT_EQ(g_VarBank1[0], 0);
  EXPECT_EQ(g_VarBank1[1], 0);
  EXPECT_EQ(g_VarBank1[2], 0);
}

}  // namespace
