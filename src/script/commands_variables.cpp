// Commands of groups 0x0200 (variables), 0x0201 (comparisons) and 0x0202
// (bank snapshots). The operations themselves live with the operands.
#include <algorithm>

#include "vm/call_stack.h"
#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"
#include "vm/operands.h"

namespace {

// Fills bank 1, 2 or 3 with 0; another bank number does nothing.
bool Op_ClearBank(ScriptInstruction& in) {
  switch (in.args.Raw()) {
    case 1: std::fill(std::begin(g_VarBank1), std::end(g_VarBank1), 0); break;
    case 2: std::fill(std::begin(g_VarBank2), std::end(g_VarBank2), 0); break;
    case 3: std::fill(std::begin(g_VarBank3), std::end(g_VarBank3), 0); break;
    default: break;
  }
  return true;
}

// target op= source; the comparisons leave 1 or 0 in the target. One
// handler per operation, so the hot loop of a script pays no lookup: it does
// what ExecVarBinaryOp does for the row's opcode.
template <VarOp kOp>
bool Op_VarBinary(ScriptInstruction& in) {
  uint32_t target, source;
  in.args.Raw(target, source);
  int32_t s;
  if (!EvalOperand(source, &s)) return false;
  int32_t* t = VariableSlot(OperandSource(target), OperandField(target));
  return t != nullptr && ApplyVarBinary(kOp, t, s);
}

template <VarOp kOp>
bool Op_VarUnary(ScriptInstruction& in) {
  const uint32_t target = in.args.Raw();
  int32_t* t = VariableSlot(OperandSource(target), OperandField(target));
  return t != nullptr && ApplyVarUnary(kOp, t);
}

// bank[index] op= sourceBank[sourceIndex].
bool Op_IndexedBinary(ScriptInstruction& in) {
  uint32_t tb = in.args.Raw(), ti = in.args.Raw(), sb = in.args.Raw(), si = in.args.Raw();
  return ExecIndexedVarBinaryOp(in.opcode, tb, ti, sb, si) != 0;
}

bool Op_IndexedUnary(ScriptInstruction& in) {
  uint32_t bank = in.args.Raw(), index = in.args.Raw();
  return ExecIndexedVarUnaryOp(in.opcode, bank, index) != 0;
}

// Pushes a copy of a bank; a full stack or a bad bank number is ignored.
bool Op_PushBank(ScriptInstruction& in) {
  int32_t bank;
  if (!in.args.Int(bank)) return false;
  PushVariableBank(bank);
  return true;
}

// Pops the newest snapshot into a bank; the result is ignored.
bool Op_PopBank(ScriptInstruction& in) {
  int32_t bank;
  if (!in.args.Int(bank)) return false;
  PopVariableBank(bank);
  return true;
}

const OpcodeDef kVariableOps[] = {
    {0x02000002, "ClearBank", 1, &Op_ClearBank},
    {0x02000103, "Assign", 2, &Op_VarBinary<VarOp::Assign>},
    {0x02000203, "Add", 2, &Op_VarBinary<VarOp::Add>},
    {0x02000303, "Subtract", 2, &Op_VarBinary<VarOp::Sub>},
    {0x02000403, "Multiply", 2, &Op_VarBinary<VarOp::Mul>},
    {0x02000503, "Divide", 2, &Op_VarBinary<VarOp::Div>},
    {0x02000603, "Remainder", 2, &Op_VarBinary<VarOp::Rem>},
    {0x02000702, "Increment", 1, &Op_VarUnary<VarOp::Inc>},
    {0x02000802, "Decrement", 1, &Op_VarUnary<VarOp::Dec>},
    {0x02000903, "BitAnd", 2, &Op_VarBinary<VarOp::And>},
    {0x02000A03, "BitOr", 2, &Op_VarBinary<VarOp::Or>},
    {0x02000B02, "BitNot", 1, &Op_VarUnary<VarOp::Not>},
    {0x02001105, "IndexedAssign", 4, &Op_IndexedBinary},
    {0x02001205, "IndexedAdd", 4, &Op_IndexedBinary},
    {0x02001305, "IndexedSubtract", 4, &Op_IndexedBinary},
    {0x02001405, "IndexedMultiply", 4, &Op_IndexedBinary},
    {0x02001505, "IndexedDivide", 4, &Op_IndexedBinary},
    {0x02001605, "IndexedRemainder", 4, &Op_IndexedBinary},
    {0x02001703, "IndexedIncrement", 2, &Op_IndexedUnary},
    {0x02001803, "IndexedDecrement", 2, &Op_IndexedUnary},
    {0x02001905, "IndexedBitAnd", 4, &Op_IndexedBinary},
    {0x02001A05, "IndexedBitOr", 4, &Op_IndexedBinary},
    {0x02001B03, "IndexedBitNot", 2, &Op_IndexedUnary},
};

const OpcodeDef kCompareOps[] = {
    {0x02010003, "Equal", 2, &Op_VarBinary<VarOp::Eq>},
    {0x02010103, "Less", 2, &Op_VarBinary<VarOp::Lt>},
    {0x02010203, "Greater", 2, &Op_VarBinary<VarOp::Gt>},
    {0x02010303, "LessEqual", 2, &Op_VarBinary<VarOp::Le>},
    {0x02010403, "GreaterEqual", 2, &Op_VarBinary<VarOp::Ge>},
    {0x02010503, "LogicalAnd", 2, &Op_VarBinary<VarOp::LAnd>},
    {0x02010603, "LogicalOr", 2, &Op_VarBinary<VarOp::LOr>},
    {0x02010703, "NotEqual", 2, &Op_VarBinary<VarOp::Ne>},
};

const OpcodeDef kSnapshotOps[] = {
    {0x02020002, "PushBank", 1, &Op_PushBank},
    {0x02020102, "PopBank", 1, &Op_PopBank},
};

}  // namespace

int RegisterVariableCommands() {
  return RegisterOpcodeGroup("variables", kVariableOps) && RegisterOpcodeGroup("comparisons", kCompareOps) &&
         RegisterOpcodeGroup("bank snapshots", kSnapshotOps);
}
