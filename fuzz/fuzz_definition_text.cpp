// Definition-text readers over arbitrary bytes: graphic, music and start-up
// records, section search and character counting. The text sits in a buffer of
// exactly its size plus the terminator, so any read past the end is caught.
#include <cstdint>
#include <cstring>
#include <memory>

#include "app/definition_text.h"
#include "app/game_ini.h"
#include "app/graphic_def.h"
#include "app/sound_def.h"
#include "core/byte_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<char[]> text(new char[size + 1]);
  if (size) std::memcpy(text.get(), data, size);
  text[size] = 0;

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

  SoundDef sound;
  ParseSoundDef(text.get(), &sound);
  auto ini = std::make_unique<GameIniData>();
  ParseGameIni(text.get(), ini.get());

  // The first line names a section to look for in the rest.
  char name[64];
  ReadDefToken(name, sizeof name, text.get());
  char body[512];
  if (FindIniSection(text.get(), name, body, sizeof body) && std::strlen(body) >= sizeof body) __builtin_trap();
  if (CountTextChars(text.get()) > static_cast<int>(size)) __builtin_trap();
  int32_t i;
  float f;
  ParseIntValue(text.get(), &i);
  ParseFloatValue(text.get(), &f);
  return 0;
}
