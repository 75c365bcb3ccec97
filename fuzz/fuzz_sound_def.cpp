// Music definitions over arbitrary text.
#include "base/sound_def.h"
#include "fuzz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto text = TerminatedText(data, size);
  SoundDef sound;
  ParseSoundDef(text.get(), &sound);
  return 0;
}
