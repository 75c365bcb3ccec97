/*
 * Holds the setting words, the player name and the option word as plain globals without locking,
 * and fills them from defaults, a reset or outside data. ResetSettings clears whole words, while
 * ApplySettingsDefaults keeps some bits of what was there, so its result depends on the state
 * before it. Both name setters go through CopyPlayerName, so stored names share one length limit.
 */
#include "system_data/settings.h"

#include <cstring>

#include "core/byte_io.h"
#include "core/capacities.h"
#include "core/multibyte.h"

uint32_t g_WindowPos = 0;
uint32_t g_SettingsFlags = 0;
int32_t g_ClickMarkFile = -1;
uint32_t g_PlayOptions = 0;
uint32_t g_InactiveOptions = 0;
int32_t g_AutoClickMarkFile = -1;
int32_t g_FullscreenMode = 0;
int32_t g_MessageWindowAlpha = 0;
int32_t g_SystemCursorKind = 0;
int32_t g_CursorIdleFrames = 0;
int32_t g_TextSpeed = 0;
uint32_t g_AutoAdvanceSettings = 0;
int32_t g_MovieVolume = 0;
int32_t g_BgmVolume = 0;
int32_t g_VoiceVolume = 0;
int32_t g_SeVolume = 0;
int32_t g_SystemSeVolume = 0;
int32_t g_SecondVoiceVolume = 0;
uint32_t g_WindowPos2 = 0;

PlayerNameRecord g_PlayerName;
uint32_t g_PConfigFlags = 0;

void ApplySettingsDefaults(int32_t desktopRight, int32_t desktopBottom) {
  // Centred on the desktop; the second word sits lower by design.
  const int32_t x = (desktopRight - kScreenWidth) / 2;
  g_WindowPos = PackWindowPos(x, (desktopBottom - kScreenHeight) / 2);
  g_WindowPos2 = PackWindowPos(x, (desktopBottom + kScreenHeight) / 2);
  // Group motion, the default mark, pan from zone and fixed pan 3 on; full
  // screen, auto-wait mode and text display mode off.
  g_SettingsFlags = (g_SettingsFlags & 0x400FFF0F) | 0x30B00000;
  g_ClickMarkFile = -1;
  g_AutoClickMarkFile = -1;
  g_PlayOptions |= kPlayClickEndsSkip | kPlayClickEndsAuto | (kVoiceActionStop << 4);
  g_FullscreenMode = kDefaultFullscreenMode;
  g_MessageWindowAlpha = 255;
  g_SystemCursorKind = 0;
  g_CursorIdleFrames = 0;
  g_TextSpeed = 50;
  // The top byte with its options is kept and the unit becomes exactly 0x14: 20 x 10 ms, or 200 ms
  // per counted character.
  g_AutoAdvanceSettings = (g_AutoAdvanceSettings & 0xFF000014) | 0x14;
  g_MovieVolume = kFullVolume;
  g_BgmVolume = kFullVolume;
  g_VoiceVolume = kFullVolume;
  g_SeVolume = kFullVolume;
  g_SystemSeVolume = kFullVolume;
}

void ResetSettings() {
  g_WindowPos = g_SettingsFlags = g_PlayOptions = g_InactiveOptions = 0;
  g_ClickMarkFile = g_AutoClickMarkFile = -1;
  g_FullscreenMode = g_MessageWindowAlpha = g_SystemCursorKind = g_CursorIdleFrames = g_TextSpeed = 0;
  g_AutoAdvanceSettings = 0;
  g_MovieVolume = g_BgmVolume = g_VoiceVolume = g_SeVolume = g_SystemSeVolume = g_SecondVoiceVolume = 0;
  g_WindowPos2 = 0;
  g_PlayerName = PlayerNameRecord{};
  g_PConfigFlags = 0;
}

void SetPConfigFlagsFromFile(const uint8_t* bytes, size_t size) {
  ByteReader in(bytes, size);
  uint32_t word = 0;
  // Data too short for a word counts as no options, leaving just the loaded bit.
  if (!in.U32(word)) word = 0;
  g_PConfigFlags = word | kPConfigLoaded;
}

namespace {

// Fills the array with zeros first, so the name is always terminated and null gives an empty one;
// from must therefore not point into to.
void CopyPlayerName(char (&to)[kPlayerNameBytes], const char* from) {
  std::memset(to, 0, sizeof to);
  if (!from) return;
  size_t n = 0;
  while (from[n] && n < kPlayerNameBytes - 1) {
    const size_t step = from[n + 1] && IsLeadByteAt(from + n, 2) ? 2 : 1;
    // Stops before a character that would not fit whole: after 30 bytes a double-byte one would
    // need 32, over the limit of 31, so the name ends at 30.
    if (n + step > kPlayerNameBytes - 1) break;
    n += step;
  }
  std::memcpy(to, from, n);
}

}  // namespace

void SetDefaultPlayerName(const char* name) {
  g_PlayerName = PlayerNameRecord{};
  CopyPlayerName(g_PlayerName.defaultName, name);
  CopyPlayerName(g_PlayerName.currentName, name);
  g_PlayerName.isDefault = 1;
}

void SetCurrentPlayerName(const char* name) {
  CopyPlayerName(g_PlayerName.currentName, name);
  // Compares the names as cut, so two that differ only beyond the limit count as equal.
  g_PlayerName.isDefault = std::strcmp(g_PlayerName.currentName, g_PlayerName.defaultName) == 0 ? 1 : 0;
}
