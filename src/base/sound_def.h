// Music definitions: one "[name]" section of "BGM.ini" read into a record.
#pragma once

#include <cstdint>

struct SoundDef {
  char src[32];
  int32_t lcount;
  int32_t start;
  int32_t loop;
  int32_t end;
  uint8_t is_ogg;  // 0 or 1
  char ogg_intro_src[32];
  char ogg_loop_src[32];
  char ogg_outro_src[32];
};

// Fills def from a section body (see FindIniSection). 1, or 0 on a malformed line.
int ParseSoundDef(const char* text, SoundDef* def);
