/*
 * Splits a message text at its first double-byte mark into one shared buffer, and looks for the
 * player-name escape in either letter case.
 */
#include "script/speaker_names.h"

#include <cstring>

#include "core/multibyte.h"

namespace {

char g_NameSplit[kNameSplitBytes];

}  // namespace

void ResetSpeakerNames() { g_NameSplit[0] = 0; }

const char* SplitAtNameMark(const char* text, int32_t part) {
  std::memset(g_NameSplit, 0, sizeof g_NameSplit);
  if (!text) return g_NameSplit;
  size_t n = 0;
  const char* p = text;
  while (*p && n < kNameSplitBytes - 1) {
    const uint8_t lead = static_cast<uint8_t>(p[0]);
    // Stepping by whole characters keeps a trail byte from being taken for the start of a mark.
    if (p[1] && IsLeadByteAt(p, 2)) {
      const uint8_t trail = static_cast<uint8_t>(p[1]);
      if (lead == 0x81 && (trail == 0x97 || trail == 0xA8 || trail == 0xA9)) {
        if (part == 1) {
          std::memset(g_NameSplit, 0, sizeof g_NameSplit);
          std::strncpy(g_NameSplit, p + 2, kNameSplitBytes - 1);
        }
        return g_NameSplit;
      }
      // A pair that does not fit is left out whole: at n = 258 only one byte remains before the
      // final zero.
      if (n + 2 > kNameSplitBytes - 1) break;
      g_NameSplit[n++] = p[0];
      g_NameSplit[n++] = p[1];
      p += 2;
    } else {
      g_NameSplit[n++] = *p++;
    }
  }
  return g_NameSplit;
}

int HasYEscape(const char* text) {
  if (!text) return 0;
  return std::strstr(text, "\\Y") || std::strstr(text, "\\y") ? 1 : 0;
}
