#include "vm/opcode_registry.h"

#include <cstdio>
#include <vector>

#include "vm/opcodes.h"

namespace {

// Open-addressed table keyed by the whole opcode word; 0 marks a free slot
// (no command has the opcode word 0).
constexpr size_t kSlotCount = 2048;

struct Slot {
  uint32_t opcode;
  const OpcodeDef* def;
};

Slot g_Slots[kSlotCount];
std::vector<const OpcodeDef*> g_Rows;

inline size_t SlotOf(uint32_t opcode) { return (opcode * 0x9E3779B1u) >> 21; }

Slot* Probe(uint32_t opcode) {
  size_t i = SlotOf(opcode);
  while (g_Slots[i].opcode != 0 && g_Slots[i].opcode != opcode) i = (i + 1) & (kSlotCount - 1);
  return &g_Slots[i];
}

}  // namespace

int RegisterOpcodeGroup(const char* group, const OpcodeDef* rows, size_t count) {
  // Keep the table sparse so that every lookup ends after a probe or two.
  if (g_Rows.size() + count > kSlotCount / 2) return 0;
  for (size_t i = 0; i < count; ++i) {
    const OpcodeDef& row = rows[i];
    bool bad = row.opcode == 0 || row.operandCount < 0 ||
               OpcodeLength(row.opcode) != static_cast<uint32_t>(row.operandCount) + 1 ||
               Probe(row.opcode)->opcode != 0;
    for (size_t j = 0; j < i && !bad; ++j) bad = rows[j].opcode == row.opcode;
    if (bad) {
      std::fprintf(stderr, "opcode table %s: row %s (0x%08X) refused\n", group, row.name ? row.name : "?",
                   row.opcode);
      return 0;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    Slot* slot = Probe(rows[i].opcode);
    slot->opcode = rows[i].opcode;
    slot->def = &rows[i];
    g_Rows.push_back(&rows[i]);
  }
  return 1;
}

const OpcodeDef* FindOpcode(uint32_t opcode) {
  if (opcode == 0) return nullptr;
  size_t i = SlotOf(opcode);
  while (true) {
    const Slot& s = g_Slots[i];
    if (s.opcode == opcode) return s.def;
    if (s.opcode == 0) return nullptr;
    i = (i + 1) & (kSlotCount - 1);
  }
}

size_t RegisteredOpcodeCount() { return g_Rows.size(); }

const OpcodeDef* RegisteredOpcodeAt(size_t i) { return i < g_Rows.size() ? g_Rows[i] : nullptr; }

void ClearOpcodeRegistry() {
  for (Slot& s : g_Slots) s = Slot{0, nullptr};
  g_Rows.clear();
}
