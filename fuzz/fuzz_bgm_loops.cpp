// Loop points of "BGM.ini" over the start of a WAV file: the input is the
// text of the section "[m]", a zero byte, then the file's first bytes; the
// file is taken to be as long as a 32-bit word after them says.
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/definition_text.h"
#include "base/sound_def.h"
#include "core/byte_io.h"
#include "sound/audio_sources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0) return 0;
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  if (zero == nullptr) return 0;
  size_t textSize = static_cast<size_t>(zero - data);
  std::unique_ptr<char[]> text(new char[textSize + 1]);
  std::memcpy(text.get(), data, textSize);
  text[textSize] = '\0';
  ByteReader rest(zero + 1, size - textSize - 1);
  uint32_t fileSize = 0;
  if (!rest.U32(fileSize)) return 0;
  ByteReader head(rest.Current(), rest.Remaining());
  WavHeader header;
  if (!ParseWavHeader(head, &header)) return 0;
  char section[4096];
  SoundDef def;
  if (!FindIniSection(text.get(), "m", section, sizeof section) || !ParseSoundDef(section, &def)) return 0;
  WavPlayRange range;
  if (ResolveWavPlayRange(header, fileSize, &def, &range)) {
    // What the reader relies on: the pass lies inside the file, in whole frames.
    uint32_t end = range.loopEnd != 0 ? range.loopEnd : range.dataStart + range.dataSize;
    if (end > fileSize || range.dataStart > end || range.loopStart > end || range.dataSize == 0) __builtin_trap();
  }
  return 0;
}
