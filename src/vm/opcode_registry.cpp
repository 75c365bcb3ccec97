/*
 * Stores the registered command rows in a two-level table that FindOpcode reads inline. The top
 * half of an opcode word selects a page through g_OpcodePageOf, and its command byte selects one
 * of 256 cells there. Rows that share a cell but differ in length continue in g_Chain.
 * RegisterOpcodeGroup checks the whole group and reserves its pages before inserting anything, and
 * each change of the registry drops the decoded positions.
 */
#include "vm/opcode_registry.h"

#include <cstdio>
#include <vector>

#include "vm/decoded_code.h"
#include "vm/opcodes.h"

namespace {

constexpr size_t kPageCells = 256;
// What every lookup reads until the first group registers.
constexpr OpcodeCell kEmptyPage[kPageCells] = {};

}  // namespace

uint16_t g_OpcodePageOf[1u << 16];
const OpcodeCell* g_OpcodeCells = kEmptyPage;

namespace {

// Counts the empty page 0, which leaves 255 pages for distinct top halves.
constexpr size_t kMaxPages = 256;
constexpr uint32_t kNoMore = 0;

std::vector<OpcodeCell> g_Cells;
std::vector<OpcodeCell> g_Chain;
// Rows are kept by pointer here and in the cells, so a group's table must outlive its
// registration.
std::vector<const OpcodeDef*> g_Rows;

// Page 0 stays empty, so that a word of an unknown page finds nothing.
void EnsureEmptyPage() {
  if (g_Cells.empty()) g_Cells.assign(kPageCells, OpcodeCell{0, kNoMore, nullptr});
  g_OpcodeCells = g_Cells.data();
}

inline OpcodeCell& CellOf(uint32_t opcode) {
  return g_Cells[g_OpcodePageOf[opcode >> 16] * kPageCells + ((opcode >> 8) & 0xFF)];
}

bool PageFor(uint32_t opcode) {
  uint16_t& page = g_OpcodePageOf[opcode >> 16];
  if (page != 0) return true;
  const size_t pages = g_Cells.size() / kPageCells;
  if (pages >= kMaxPages) return false;
  page = static_cast<uint16_t>(pages);
  g_Cells.resize(g_Cells.size() + kPageCells, OpcodeCell{0, kNoMore, nullptr});
  // Growing the vector may move its storage, so the pointer the inline lookup uses is taken again.
  g_OpcodeCells = g_Cells.data();
  return true;
}

// PageFor must have succeeded for this opcode, or the row would land in the shared empty page.
void Insert(const OpcodeDef* row) {
  OpcodeCell& cell = CellOf(row->opcode);
  if (cell.opcode == 0) {
    cell = OpcodeCell{row->opcode, kNoMore, row};
    return;
  }
  // The new entry goes directly behind the cell's first row and takes over the old link. Links are
  // index plus one: the first chained row sits at index 0 and is linked as 1, leaving 0 to end the
  // chain.
  g_Chain.push_back(OpcodeCell{row->opcode, cell.more, row});
  cell.more = static_cast<uint32_t>(g_Chain.size());
}

}  // namespace

size_t SignatureOperandCount(const char* signature) {
  if (!signature) return 0;
  size_t count = 0;
  bool inWord = false;
  for (const char* c = signature; *c; ++c) {
    // Counts word starts, so repeated or trailing spaces add nothing.
    if (*c != ' ' && !inWord) ++count;
    inWord = *c != ' ';
  }
  return count;
}

const OpcodeDef* FindOpcodeInChain(const OpcodeCell& first, uint32_t opcode) {
  for (uint32_t more = first.more; more != kNoMore; more = g_Chain[more - 1].more) {
    if (g_Chain[more - 1].opcode == opcode) return g_Chain[more - 1].def;
  }
  return nullptr;
}

int RegisterOpcodeGroup(const char* group, const OpcodeDef* rows, size_t count) {
  EnsureEmptyPage();
  for (size_t i = 0; i < count; ++i) {
    const OpcodeDef& row = rows[i];
    bool bad = row.opcode == 0 || !row.operands ||
               OpcodeLength(row.opcode) != SignatureOperandCount(row.operands) + 1 || FindOpcode(row.opcode) != nullptr;
    // FindOpcode sees only earlier registrations, so duplicates within this group need their own
    // comparison.
    for (size_t j = 0; j < i && !bad; ++j) bad = rows[j].opcode == row.opcode;
    if (bad) {
      std::fprintf(stderr, "opcode table %s: row %s (0x%08X) refused\n", group, row.name ? row.name : "?", row.opcode);
      return 0;
    }
  }
  // Room for every page first, so that a refused group adds no row.
  for (size_t i = 0; i < count; ++i) {
    if (!PageFor(rows[i].opcode)) {
      std::fprintf(stderr, "opcode table %s: no room for 0x%08X\n", group, rows[i].opcode);
      return 0;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    Insert(&rows[i]);
    g_Rows.push_back(&rows[i]);
  }
  // Positions decoded before may name a handler this group changes.
  InvalidateDecodedCode();
  return 1;
}

size_t RegisteredOpcodeCount() { return g_Rows.size(); }

const OpcodeDef* RegisteredOpcodeAt(size_t i) { return i < g_Rows.size() ? g_Rows[i] : nullptr; }

void ClearOpcodeRegistry() {
  // Page numbers must be zeroed too, since the table shrinks back to the empty page and old
  // numbers would index past it.
  for (uint16_t& page : g_OpcodePageOf) page = 0;
  g_Cells.assign(kPageCells, OpcodeCell{0, kNoMore, nullptr});
  g_OpcodeCells = g_Cells.data();
  g_Chain.clear();
  g_Rows.clear();
  InvalidateDecodedCode();
}
