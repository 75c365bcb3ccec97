#include "gamedata/opcode_names.h"

#include "gamedata/operand_table.h"

#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"
#include "vm/opcodes.h"

namespace gamedata {

namespace {

using K = OperandKind;

// Records the loader searches for and the interpreter steps over.
struct HeaderName {
  uint32_t opcode;
  const char* name;
};
constexpr HeaderName kHeaderNames[] = {
    {kOpScenarioFormat, "ScenarioFormat"},
    {kOpOldFormatMarker, "OldFormatMarker"},
    {kOpBranchFlagCount, "BranchFlagCount"},
};

struct KindRow {
  const char* name;
  std::vector<OperandKind> kinds;
};
// Kinds that hold over the operand table's: the flow commands' targets and
// the commands the first games use most.
const KindRow kKindRows[] = {
    {"Jump", {K::kPosition}},
    {"Call", {K::kPosition}},
    {"JumpIfZero", {K::kNumber, K::kPosition}},
    {"BindHandler", {K::kNumber, K::kPosition}},
    {"LevelCall", {K::kPosition}},
    {"JumpOrCall", {K::kNumber, K::kNumber, K::kPosition}},
    {"CallForm", {K::kNumber, K::kPosition}},
    {"RelativeJump", {K::kRelative}},
    {"CreateLayer", {K::kNumber, K::kFile, K::kNumber}},
    {"ReplaceLayerGraphic", {K::kNumber, K::kFile, K::kNumber, K::kNumber}},
    {"Message", {K::kFile, K::kText, K::kText, K::kNumber, K::kNumber, K::kNumber}},
    {"PrintText", {K::kNumber, K::kText}},
    {"PlayBgm", {K::kFile, K::kNumber}},
    {"PlaySoundEffect", {K::kFile, K::kNumber, K::kNumber}},
    {"PlayVoice", {K::kFile, K::kNumber}},
};

}  // namespace

OpcodeNames::OpcodeNames() {
  if (RegisteredOpcodeCount() == 0) InitOpcodeRegistry();
  auto add = [this](uint32_t opcode, const std::string& name) {
    if (byName_.count(name) || byOpcode_.count(opcode)) return;
    byName_[name] = opcode;
    byOpcode_[opcode] = name;
  };
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) {
    const OpcodeDef* def = RegisteredOpcodeAt(i);
    if (def && def->name) add(def->opcode, def->name);
  }
  for (const HeaderName& h : kHeaderNames) add(h.opcode, h.name);
  for (const OperandTableRow& row : OperandTable()) {
    if (!byOpcode_.count(row.opcode) || (row.opcode & 0xFF) != row.operands.size() + 1) continue;
    std::vector<OperandKind>& kinds = kinds_[row.opcode];
    std::vector<std::string>& names = operandNames_[row.opcode];
    for (const OperandSpec& o : row.operands) {
      kinds.push_back(o.kind);
      names.emplace_back(o.name);
    }
  }
  for (const KindRow& row : kKindRows) {
    uint32_t opcode = 0;
    if (!Find(row.name, &opcode)) continue;
    std::vector<OperandKind>& kinds = kinds_[opcode];
    if (kinds.size() < row.kinds.size()) kinds.resize(row.kinds.size(), OperandKind::kNumber);
    for (size_t i = 0; i < row.kinds.size(); ++i) {
      if (row.kinds[i] != OperandKind::kNumber) kinds[i] = row.kinds[i];
    }
  }
}

const char* OperandKindName(OperandKind kind) {
  switch (kind) {
    case OperandKind::kNumber: return "number";
    case OperandKind::kRaw: return "raw";
    case OperandKind::kPosition: return "label";
    case OperandKind::kRelative: return "relative label";
    case OperandKind::kFile: return "file";
    case OperandKind::kText: return "text";
  }
  return "number";
}

std::string OpcodeNames::OperandName(uint32_t opcode, size_t operand) const {
  auto it = operandNames_.find(opcode);
  if (it != operandNames_.end() && operand < it->second.size()) return it->second[operand];
  return "operand" + std::to_string(operand + 1);
}

const OpcodeNames& OpcodeNames::Engine() {
  static const OpcodeNames names;
  return names;
}

bool OpcodeNames::Find(const std::string& name, uint32_t* opcode) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) return false;
  *opcode = it->second;
  return true;
}

const char* OpcodeNames::NameOf(uint32_t opcode) const {
  auto it = byOpcode_.find(opcode);
  return it == byOpcode_.end() ? nullptr : it->second.c_str();
}

OperandKind OpcodeNames::KindOf(uint32_t opcode, size_t operand) const {
  auto it = kinds_.find(opcode);
  if (it == kinds_.end() || operand >= it->second.size()) return OperandKind::kNumber;
  return it->second[operand];
}

std::vector<std::string> OpcodeNames::NamesWithKinds() const {
  std::vector<std::string> out;
  for (const KindRow& row : kKindRows) out.emplace_back(row.name);
  return out;
}

}  // namespace gamedata
