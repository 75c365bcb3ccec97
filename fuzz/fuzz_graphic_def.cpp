// Graphic definitions over arbitrary text; the record must stay within its
// capacities and survive the "graphic.bin" round trip.
#include <memory>

#include "base/graphic_def.h"
#include "core/byte_io.h"
#include "fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto text = TerminatedText(data, size);
  auto def = std::make_unique<GraphicDef>();
  ParseGraphicDef(text.get(), def.get());
  if (def->animeCount > kDefSlotCount || def->childCount > kDefSlotCount || def->blendCount > kDefSlotCount) {
    __builtin_trap();
  }
  ByteWriter w;
  WriteGraphicDefRecord(w, *def);
  if (w.Size() != kGraphicDefSize) __builtin_trap();
  ByteReader r(w.Bytes());
  auto back = std::make_unique<GraphicDef>();
  if (!ReadGraphicDefRecord(r, back.get())) __builtin_trap();
  return 0;
}
