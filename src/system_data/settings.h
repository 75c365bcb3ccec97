// The player's settings, kept in the system data: the 23 setting words of its
// settings record, the player name, the play-time counters and the option
// word of "pconfig.dat". Named accessors give the bits of the packed words so
// that readers never repeat the masks.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kPlayerNameBytes = 32;

// The player name as the name commands and the name dialog keep it.
struct PlayerNameRecord {
  int32_t isDefault = 0;  // 1 while the current name equals the default name
  char defaultName[kPlayerNameBytes] = {};
  char currentName[kPlayerNameBytes] = {};  // the one the text escapes print
};

// The setting words, in the order of the settings record.
extern uint32_t g_WindowPos;  // x in the high 16 bits, y in the low 16 bits
extern uint32_t g_SettingsFlags;
extern int32_t g_ClickMarkFile;  // file index, -1 none
extern uint32_t g_PlayOptions;
extern uint32_t g_InactiveOptions;
extern int32_t g_AutoClickMarkFile;  // file index, -1 none
// Words 6 to 9, the play-time counters, are the frame clock's
// (app/frame_clock.h): it advances them and the settings record stores them.
extern int32_t g_FullscreenMode;  // 0 to 3
extern int32_t g_MessageWindowAlpha;
extern int32_t g_SystemCursorKind;
extern int32_t g_CursorIdleFrames;
extern int32_t g_TextSpeed;  // 0 to 100
extern uint32_t g_AutoAdvanceSettings;
// Volumes run from 0 to kFullVolume, as do the voice table's entries and
// the sound streams' factors.
constexpr int32_t kFullVolume = 10000;
extern int32_t g_MovieVolume;
extern int32_t g_BgmVolume;
extern int32_t g_VoiceVolume;
extern int32_t g_SeVolume;        // sound-effect group 0
extern int32_t g_SystemSeVolume;  // sound-effect group 1
extern int32_t g_SecondVoiceVolume;
extern uint32_t g_WindowPos2;  // kept and saved, read by nothing else

// The full-screen scaling modes the display code knows; the mode stored
// without a file and whenever one outside them is read.
constexpr int32_t kLastFullscreenMode = 3;
constexpr int32_t kDefaultFullscreenMode = 1;
inline bool IsFullscreenMode(int32_t mode) { return mode >= 0 && mode <= kLastFullscreenMode; }

// The words the window, the configuration commands and the controls change.
inline void SetWindowPos(uint32_t packed) { g_WindowPos = packed; }
inline void SetClickMarkFile(int32_t file) { g_ClickMarkFile = file; }
inline void SetAutoClickMarkFile(int32_t file) { g_AutoClickMarkFile = file; }
inline void SetFullscreenMode(int32_t mode) { g_FullscreenMode = mode; }
inline void SetMessageWindowAlpha(int32_t alpha) { g_MessageWindowAlpha = alpha; }
inline void SetSystemCursorKind(int32_t kind) { g_SystemCursorKind = kind; }
inline void SetCursorIdleFrames(int32_t frames) { g_CursorIdleFrames = frames; }
inline void SetTextSpeed(int32_t speed) { g_TextSpeed = speed; }
// The volume settings; the sound and movie folders apply them apart.
inline void SetMovieVolumeSetting(int32_t v) { g_MovieVolume = v; }
inline void SetBgmVolumeSetting(int32_t v) { g_BgmVolume = v; }
inline void SetVoiceVolumeSetting(int32_t v) { g_VoiceVolume = v; }
inline void SetSeVolumeSetting(int32_t v) { g_SeVolume = v; }
inline void SetSystemSeVolumeSetting(int32_t v) { g_SystemSeVolume = v; }
inline void SetSecondVoiceVolumeSetting(int32_t v) { g_SecondVoiceVolume = v; }

extern PlayerNameRecord g_PlayerName;
// The name commands' writes: names are cut to 31 bytes, never through a
// double-byte character. The first sets both names and marks the name as
// the default; the second sets the current name and compares it.
void SetDefaultPlayerName(const char* name);
void SetCurrentPlayerName(const char* name);

// Option word of "save\pconfig.dat"; read at start, never written.
extern uint32_t g_PConfigFlags;

constexpr int kSettingWordCount = 23;

// Sets every setting to its first-run value for a desktop whose right and
// bottom edges are given. Words marked "unchanged" keep their value and some
// words keep part of their bits.
void ApplySettingsDefaults(int32_t desktopRight, int32_t desktopBottom);
// Every setting word, the player name and the option word back to 0 (the
// click marks to -1, none), as before the system data is loaded.
void ResetSettings();

// Reads the option word from the bytes of "pconfig.dat" (null when the file
// did not open); bit 6 is always set afterwards.
void SetPConfigFlagsFromFile(const uint8_t* bytes, size_t size);

// Writes the bits of mask in a packed setting word, keeping the others; the
// configuration commands change the player's settings through it.
inline void SetSettingBits(uint32_t& word, uint32_t mask, uint32_t value) { word = (word & ~mask) | (value & mask); }

// --- window position ---
inline uint32_t PackWindowPos(int32_t x, int32_t y) {
  return (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) & 0xFFFF);
}
inline int32_t WindowPosX(uint32_t packed) { return static_cast<int16_t>(packed >> 16); }
inline int32_t WindowPosY(uint32_t packed) { return static_cast<int16_t>(packed & 0xFFFF); }

// --- g_SettingsFlags ---
constexpr uint32_t kSettingsFullScreen = 0x80000000;
constexpr uint32_t kSettingsDefaultMark = 0x20000000;  // set by the defaults, read by nothing
constexpr uint32_t kSettingsGroupMotion = 0x10000000;
constexpr uint32_t kSettingsAutoWaitMode = 0x0F000000;
constexpr uint32_t kSettingsVoicePanFromZone = 0x00800000;
constexpr uint32_t kSettingsFixedVoicePan = 0x00700000;
constexpr uint32_t kSettingsDuckModeOne = 0x00080000;
constexpr uint32_t kSettingsDuckModeTwo = 0x00040000;
constexpr uint32_t kSettingsTextDisplayMode = 0x000000F0;

inline bool IsFullScreenSetting() { return (g_SettingsFlags & kSettingsFullScreen) != 0; }
inline void SetFullScreenSetting(bool on) {
  g_SettingsFlags = on ? (g_SettingsFlags | kSettingsFullScreen) : (g_SettingsFlags & ~kSettingsFullScreen);
}
inline bool IsGroupMotionOn() { return (g_SettingsFlags & kSettingsGroupMotion) != 0; }
inline void SetGroupMotionOn(bool on) {
  g_SettingsFlags = on ? (g_SettingsFlags | kSettingsGroupMotion) : (g_SettingsFlags & ~kSettingsGroupMotion);
}
inline int32_t GetAutoWaitMode() { return static_cast<int32_t>((g_SettingsFlags >> 24) & 15); }
inline void SetAutoWaitMode(int32_t mode) {
  g_SettingsFlags = (g_SettingsFlags & ~kSettingsAutoWaitMode) | ((static_cast<uint32_t>(mode) & 15) << 24);
}
inline bool IsVoicePanFromZone() { return (g_SettingsFlags & kSettingsVoicePanFromZone) != 0; }
inline void SetVoicePanFromZone(bool on) {
  g_SettingsFlags = on ? (g_SettingsFlags | kSettingsVoicePanFromZone) : (g_SettingsFlags & ~kSettingsVoicePanFromZone);
}
inline int32_t GetFixedVoicePan() { return static_cast<int32_t>((g_SettingsFlags >> 20) & 7); }
inline void SetFixedVoicePan(int32_t index) {
  g_SettingsFlags = (g_SettingsFlags & ~kSettingsFixedVoicePan) | ((static_cast<uint32_t>(index) & 7) << 20);
}
// Duck mode: 1 when only bit 19 is set, 2 when only bit 18 is set, else 0.
inline int32_t GetVoiceDuckMode() {
  uint32_t bits = g_SettingsFlags & (kSettingsDuckModeOne | kSettingsDuckModeTwo);
  return bits == kSettingsDuckModeOne ? 1 : bits == kSettingsDuckModeTwo ? 2 : 0;
}
// Mode 1 or 2 sets its bit; any other mode clears both.
inline void SetVoiceDuckMode(int32_t mode) {
  g_SettingsFlags &= ~(kSettingsDuckModeOne | kSettingsDuckModeTwo);
  if (mode == 1) g_SettingsFlags |= kSettingsDuckModeOne;
  if (mode == 2) g_SettingsFlags |= kSettingsDuckModeTwo;
}
inline int32_t GetTextDisplayMode() { return static_cast<int32_t>((g_SettingsFlags >> 4) & 15); }
inline void SetTextDisplayMode(int32_t mode) {
  g_SettingsFlags = (g_SettingsFlags & ~kSettingsTextDisplayMode) | ((static_cast<uint32_t>(mode) & 15) << 4);
}

// --- g_PlayOptions ---
constexpr uint32_t kPlayClickEndsSkip = 0x1;
constexpr uint32_t kPlayClickEndsAuto = 0x2;
constexpr uint32_t kPlayUnreadSkipRule = 0x100;
constexpr uint32_t kPlayChoiceButtonOption = 0x200;
constexpr uint32_t kPlayClickVoiceAction = 0x000000F0;
constexpr uint32_t kPlaySkipOptionBits = 0x00000F00;
constexpr uint32_t kPlayNextMessageVoiceAction = 0x0000F000;
// Voice actions of bits 4-7 and 12-15.
constexpr int32_t kVoiceActionStop = 1;
constexpr int32_t kVoiceActionFade = 2;        // fade out over 1000 ms
constexpr int32_t kVoiceActionFadeOnPlay = 3;  // a click's: the next voice fades the playing one out

inline bool ClickEndsSkip() { return (g_PlayOptions & kPlayClickEndsSkip) != 0; }
inline bool ClickEndsAuto() { return (g_PlayOptions & kPlayClickEndsAuto) != 0; }
// What a click does to a playing voice.
inline int32_t GetClickVoiceAction() { return static_cast<int32_t>((g_PlayOptions >> 4) & 15); }
// Bits 8-11: the skip and choice options.
inline int32_t GetSkipOptions() { return static_cast<int32_t>((g_PlayOptions >> 8) & 15); }
inline bool IsUnreadSkipRuleOn() { return (g_PlayOptions & kPlayUnreadSkipRule) != 0; }
inline bool IsChoiceButtonOptionOn() { return (g_PlayOptions & kPlayChoiceButtonOption) != 0; }
// What the next message does to a playing voice.
inline int32_t GetNextMessageVoiceAction() { return static_cast<int32_t>((g_PlayOptions >> 12) & 15); }

// --- g_AutoAdvanceSettings ---
constexpr uint32_t kAutoAdvanceUnitMask = 0x00FFFFFF;
constexpr uint32_t kAutoKeepCharWait = 0x01000000;
constexpr uint32_t kAutoInputOption = 0x02000000;
constexpr uint32_t kAutoWaitForVoice = 0x04000000;

// Wait per counted character is the unit x 10 ms.
inline int32_t GetAutoAdvanceUnit() { return static_cast<int32_t>(g_AutoAdvanceSettings & kAutoAdvanceUnitMask); }
inline void SetAutoAdvanceUnit(int32_t unit) {
  g_AutoAdvanceSettings =
      (g_AutoAdvanceSettings & ~kAutoAdvanceUnitMask) | (static_cast<uint32_t>(unit) & kAutoAdvanceUnitMask);
}
inline bool KeepsCharWaitWhenLonger() { return (g_AutoAdvanceSettings & kAutoKeepCharWait) != 0; }
inline bool IsAutoInputOptionOn() { return (g_AutoAdvanceSettings & kAutoInputOption) != 0; }
inline bool WaitsForLongerVoice() { return (g_AutoAdvanceSettings & kAutoWaitForVoice) != 0; }

// --- g_InactiveOptions ---
constexpr uint32_t kInactivePause = 0x1;
constexpr uint32_t kInactiveMute = 0x2;
inline bool PausesWhileInactive() { return (g_InactiveOptions & kInactivePause) != 0; }
inline bool MutesWhileInactive() { return (g_InactiveOptions & kInactiveMute) != 0; }

// --- g_PConfigFlags ---
constexpr uint32_t kPConfigAntialiasedLines = 0x1;  // read at display start-up
constexpr uint32_t kPConfigPlainGlyphs = 0x10;      // glyph sprites without outline
constexpr uint32_t kPConfigLoaded = 0x40;           // always set after loading
inline bool IsPConfigAntialiasedLines() { return (g_PConfigFlags & kPConfigAntialiasedLines) != 0; }
inline bool IsPConfigPlainGlyphs() { return (g_PConfigFlags & kPConfigPlainGlyphs) != 0; }
