/*
 * Builds lookup maps between command names, opcode words and operand descriptions, then answers
 * queries from them. The constructor does all the work: it registers the command groups if none
 * are registered, then passes each row through one insertion step that decides whether the row
 * owns its name. Lookup by name and operand count searches the multimap, which also holds rows
 * sharing a name; the other lookups see name owners alone.
 */
#include "gamedata/opcode_names.h"

#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"
#include "vm/opcodes.h"

namespace gamedata {

namespace {

// Records the loader searches for and the interpreter steps over.
struct HeaderName {
  uint32_t opcode;
  const char* name;
  const char* operands;
};
constexpr HeaderName kHeaderNames[] = {
    {kOpScenarioFormat, "ScenarioFormat", "scenario-format-value"},
    {kOpOldFormatMarker, "OldFormatMarker", ""},
    {kOpBranchFlagCount, "BranchFlagCount", "highest-branch-flag-number"},
};

}  // namespace

OpcodeNames::OpcodeNames() {
  if (RegisteredOpcodeCount() == 0) InitOpcodeRegistry();
  auto add = [this](uint32_t opcode, const std::string& name, const char* signature) {
    if (byOpcode_.count(opcode)) return;
    rowsByName_.emplace(name, opcode);
    // A later row sharing a name stops here: it can still be found by name and operand count, but
    // NameOf gives null for it and Operand gives generic names.
    if (byName_.count(name)) return;
    std::vector<OperandInfo> specs;
    std::string why;
    if (!ParseOperandSignature(signature, &specs, &why)) {
      signatureErrors_.push_back(name + ": " + why);
    } else if (specs.size() + 1 != OpcodeLength(opcode)) {
      // OpcodeLength counts the opcode word too, so a row of length 3 needs two operands in its
      // signature.
      signatureErrors_.push_back(name + ": the signature does not name every operand word");
      specs.clear();
    }
    byName_[name] = opcode;
    byOpcode_[opcode] = name;
    operands_[opcode] = specs;
  };
  for (size_t i = 0; i < RegisteredOpcodeCount(); ++i) {
    const OpcodeDef* def = RegisteredOpcodeAt(i);
    if (def && def->name) add(def->opcode, def->name, def->operands);
  }
  for (const HeaderName& h : kHeaderNames) add(h.opcode, h.name, h.operands);
}

OperandInfo OpcodeNames::Operand(uint32_t opcode, size_t i) const {
  auto it = operands_.find(opcode);
  if (it != operands_.end() && i < it->second.size()) return it->second[i];
  OperandInfo info;
  info.name = "operand" + std::to_string(i + 1);
  info.decoded = true;
  return info;
}

const OpcodeNames& OpcodeNames::Engine() {
  // Filled at the first call, so rows registered later are not in it.
  static const OpcodeNames names;
  return names;
}

bool OpcodeNames::Find(const std::string& name, uint32_t* opcode) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) return false;
  *opcode = it->second;
  return true;
}

bool OpcodeNames::Find(const std::string& name, size_t operandCount, uint32_t* opcode) const {
  const auto [first, last] = rowsByName_.equal_range(name);
  for (auto it = first; it != last; ++it) {
    if (OpcodeLength(it->second) != operandCount + 1) continue;
    *opcode = it->second;
    return true;
  }
  return false;
}

const char* OpcodeNames::NameOf(uint32_t opcode) const {
  auto it = byOpcode_.find(opcode);
  return it == byOpcode_.end() ? nullptr : it->second.c_str();
}

}  // namespace gamedata
