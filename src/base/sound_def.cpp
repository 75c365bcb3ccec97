/*
 * Turns section lines into a SoundDef: the keyword picks a text field, a number field or the flag,
 * and the line's value is parsed into it. The record is zeroed first, so absent keys read as 0 or
 * empty text.
 */
#include "base/sound_def.h"

#include <cstring>

#include "base/definition_text.h"

namespace {

bool SoundDefLine(const char* line, int keyword, SoundDef* def) {
  char* token = nullptr;
  int32_t* number = nullptr;
  switch (keyword) {
    case kKeySrc: token = def->src; break;
    case kKeyOggIntroSrc: token = def->ogg_intro_src; break;
    case kKeyOggLoopSrc: token = def->ogg_loop_src; break;
    case kKeyOggOutroSrc: token = def->ogg_outro_src; break;
    case kKeyLcount: number = &def->lcount; break;
    case kKeyStart: number = &def->start; break;
    case kKeyLoop: number = &def->loop; break;
    case kKeyEnd: number = &def->end; break;
    // Leaves both pointers null, which sends the parsed number to the flag below.
    case kKeyIsOgg: break;
    default: return true;  // comments and other keywords
  }
  const char* v = FindLineValue(line);
  if (!v) return false;
  if (token) return ReadDefToken(token, 32, v) != 0;
  // Parsed into a local first, so a bad number never reaches the record.
  int32_t n;
  if (!ParseIntValue(v, &n)) return false;
  if (number) {
    *number = n;
  } else {
    def->is_ogg = n != 0 ? 1 : 0;
  }
  return true;
}

}  // namespace

int ParseSoundDef(const char* text, SoundDef* def) {
  if (!def) return 0;
  std::memset(def, 0, sizeof *def);
  return ForEachDefLine(text, [def](const char* line, int keyword) { return SoundDefLine(line, keyword, def); });
}
