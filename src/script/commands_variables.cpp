// Commands of groups 0x0200 (variables), 0x0201 (comparisons) and 0x0202
// (bank snapshots). The operations themselves live with the operands.
#include <algorithm>

#include "script/opcode_groups.h"
#include "vm/call_stack.h"
#include "vm/opcode_registry.h"
#include "vm/operands.h"

namespace {

// Fills bank 1, 2 or 3 with 0; another bank number does nothing.
bool Op_ClearBank(ScriptInstruction& in) {
  // The operand is taken raw, so the number in the script is compared as it stands, while
  // Op_PushBank and Op_PopBank decode theirs through Int.
  switch (in.args.Raw()) {
    case 1: ClearVariableBank1(); break;
    case 2: ResetSystemVariables(); break;
    case 3: ClearVariableBank3(); break;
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
  // The target stays a raw word because it names the place to write to; only the source is turned
  // into a value.
  in.args.Raw(target, source);
  int32_t s;
  // The source is evaluated before the target is touched, so a bad source stops the script with
  // the target unchanged. With 5 in the target and a source of 3, Add leaves 8 and Less leaves 0.
  if (!EvalOperand(source, &s)) return false;
  int32_t* t = VariableSlot(OperandSource(target), OperandField(target));
  return t != nullptr && ApplyVarBinary(kOp, t, s);
}

// Changes the variable in place. A target word that yields no slot stops the script, as in
// Op_VarBinary.
template <VarOp kOp>
bool Op_VarUnary(ScriptInstruction& in) {
  const uint32_t target = in.args.Raw();
  int32_t* t = VariableSlot(OperandSource(target), OperandField(target));
  return t != nullptr && ApplyVarUnary(kOp, t);
}

// bank[index] op= sourceBank[sourceIndex].
bool Op_IndexedBinary(ScriptInstruction& in) {
  // Separate declarators are evaluated from left to right, which keeps the four words in script
  // order; reads placed directly in the call could be swapped. The operation is chosen by
  // in.opcode, so one handler serves every indexed binary row.
  uint32_t tb = in.args.Raw(), ti = in.args.Raw(), sb = in.args.Raw(), si = in.args.Raw();
  return ExecIndexedVarBinaryOp(in.opcode, tb, ti, sb, si) != 0;
}

// Picks its operation by in.opcode as well, and stops the script when the call reports 0.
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
  // Snapshots come back newest first: after pushing bank 1 and then bank 3, pop into 3 and then
  // into 1 for each copy to return to its own bank.
  PopVariableBank(bank);
  return true;
}

// For the direct rows the template argument alone decides the operation, since their handlers
// never look at the opcode, so the two must be kept in step by hand. The indexed rows work the
// other way round: the opcode reaches the shared handler, and a new row needs one that the Exec
// call behind it knows.
const OpcodeDef kVariableOps[] = {
    {0x02000002, "ClearBank", "bank:raw", &Op_ClearBank},
    {0x02000103, "Assign", "target:var source:addr", &Op_VarBinary<VarOp::Assign>},
    {0x02000203, "Add", "target:var source", &Op_VarBinary<VarOp::Add>},
    {0x02000303, "Subtract", "target:var source", &Op_VarBinary<VarOp::Sub>},
    {0x02000403, "Multiply", "target:var source", &Op_VarBinary<VarOp::Mul>},
    {0x02000503, "Divide", "target:var source", &Op_VarBinary<VarOp::Div>},
    {0x02000603, "Remainder", "target:var source", &Op_VarBinary<VarOp::Rem>},
    {0x02000702, "Increment", "target:var", &Op_VarUnary<VarOp::Inc>},
    {0x02000802, "Decrement", "target:var", &Op_VarUnary<VarOp::Dec>},
    {0x02000903, "BitAnd", "target:var source", &Op_VarBinary<VarOp::And>},
    {0x02000A03, "BitOr", "target:var source", &Op_VarBinary<VarOp::Or>},
    {0x02000B02, "BitNot", "target:var", &Op_VarUnary<VarOp::Not>},
    {0x02001105, "IndexedAssign", "target-bank:bank target-index source-bank:bank source-index", &Op_IndexedBinary},
    {0x02001205, "IndexedAdd", "target-bank:bank target-index source-bank:bank source-index", &Op_IndexedBinary},
    {0x02001305, "IndexedSubtract", "target-bank:bank target-index source-bank:bank source-index", &Op_IndexedBinary},
    {0x02001405, "IndexedMultiply", "target-bank:bank target-index source-bank:bank source-index", &Op_IndexedBinary},
    {0x02001505, "IndexedDivide", "target-bank:bank target-index source-bank:bank source-index", &Op_IndexedBinary},
    {0x02001605, "IndexedRemainder", "target-bank:bank target-index source-bank:bank source-index", &Op_IndexedBinary},
    {0x02001703, "IndexedIncrement", "bank:bank index", &Op_IndexedUnary},
    {0x02001803, "IndexedDecrement", "bank:bank index", &Op_IndexedUnary},
    {0x02001905, "IndexedBitAnd", "target-bank:bank target-index source-bank:bank source-index", &Op_IndexedBinary},
    {0x02001A05, "IndexedBitOr", "target-bank:bank target-index source-bank:bank source-index", &Op_IndexedBinary},
    {0x02001B03, "IndexedBitNot", "bank:bank index", &Op_IndexedUnary},
};

// These overwrite the first operand with the result: a variable holding 7 compared by Less with 9
// ends up as 1. A script that still needs the 7 must copy it beforehand.
const OpcodeDef kCompareOps[] = {
    {0x02010003, "Equal", "target:var source", &Op_VarBinary<VarOp::Eq>},
    {0x02010103, "Less", "target:var source", &Op_VarBinary<VarOp::Lt>},
    {0x02010203, "Greater", "target:var source", &Op_VarBinary<VarOp::Gt>},
    {0x02010303, "LessEqual", "target:var source", &Op_VarBinary<VarOp::Le>},
    {0x02010403, "GreaterEqual", "target:var source", &Op_VarBinary<VarOp::Ge>},
    {0x02010503, "LogicalAnd", "target:var source", &Op_VarBinary<VarOp::LAnd>},
    {0x02010603, "LogicalOr", "target:var source", &Op_VarBinary<VarOp::LOr>},
    {0x02010703, "NotEqual", "target:var source", &Op_VarBinary<VarOp::Ne>},
};

// Both rows return false only when the bank operand fails to decode, so a script gets no sign that
// a push or pop did nothing.
const OpcodeDef kSnapshotOps[] = {
    {0x02020002, "PushBank", "bank", &Op_PushBank},
    {0x02020102, "PopBank", "bank", &Op_PopBank},
};

}  // namespace

// Stops at the first group that fails and returns 0, leaving the groups after it unregistered.
int RegisterVariableCommands() {
  return RegisterOpcodeGroup("variables", kVariableOps) && RegisterOpcodeGroup("comparisons", kCompareOps) &&
         RegisterOpcodeGroup("bank snapshots", kSnapshotOps);
}
