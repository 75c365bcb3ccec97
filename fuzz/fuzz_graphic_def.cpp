// Graphic definitions over arbitrary text; the record must stay within its
// capacities and survive the "graphic.bin" round trip. The records and the
// written bytes live across runs (the parser fills the whole record), so that
// a run costs its parsing rather than three fresh 5.7 KB allocations.
#include <vector>

#include "base/graphic_def.h"
#include "core/byte_io.h"
#include "fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GraphicDef def, back;
  static std::vector<uint8_t> bytes;
  auto text = TerminatedText(data, size);
  ParseGraphicDef(text.get(), &def);
  if (def.animeCount > kDefSlotCount || def.childCount > kDefSlotCount || def.blendCount > kDefSlotCount) {
    __builtin_trap();
  }
  bytes.clear();
  ByteWriter w(&bytes);
  WriteGraphicDefRecord(w, def);
  if (w.Size() != kGraphicDefSize) __builtin_trap();
  ByteReader r(bytes);
  if (!ReadGraphicDefRecord(r, &back)) __builtin_trap();
  return 0;
}
