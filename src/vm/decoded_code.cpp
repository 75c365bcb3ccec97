#include "vm/decoded_code.h"

#include <cstdlib>

#include "vm/scenario.h"

DecodedCode g_DecodedCode;

namespace {

// Zeroed memory from calloc: a large table is mapped on demand, so only the
// pages of the positions a script visits are ever touched.
struct TableOwner {
  DecodedInstruction* table = nullptr;
  ~TableOwner() { std::free(table); }
};
TableOwner g_Table;

}  // namespace

void InvalidateDecodedCode() {
  std::free(g_Table.table);
  g_Table.table = nullptr;
  g_DecodedCode.at = nullptr;
  g_DecodedCode.words = 0;
  g_DecodedCode.code = g_ScenarioData.code.data();
  g_DecodedCode.end = static_cast<uint32_t>(g_ScenarioData.code.size());
  g_DecodedCode.imageEnd = ScenarioImageEnd(g_ScenarioData);
}

bool EnsureDecodedTable() {
  if (g_DecodedCode.at != nullptr) return true;
  const size_t words = g_DecodedCode.end / 4;
  if (words == 0) return false;
  void* table = std::calloc(words, sizeof(DecodedInstruction));
  if (table == nullptr) return false;
  g_Table.table = static_cast<DecodedInstruction*>(table);
  g_DecodedCode.at = g_Table.table;
  g_DecodedCode.words = static_cast<uint32_t>(words);
  return true;
}
