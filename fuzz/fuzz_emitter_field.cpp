// ParseEmitterFieldBlock over arbitrary bytes: the sprite field's block of a
// save image. The seeds are blocks of no, one and two emitters and cameras.
#include <cstdint>

#include "core/byte_io.h"
#include "effects/sprite_field.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  EmitterFieldRecords records;
  if (ParseEmitterFieldBlock(in, &records)) {
    for (const EmitterFieldRecords::Emitter& e : records.emitters) {
      if (e.description.imageName[kEmitterNameBytes - 1] != 0) __builtin_trap();
    }
  }
  return 0;
}
