// Commands of groups 0x0010 (player settings), 0x0020 (reading them back), 0x0030 (skip and auto mode) and 0x0050 (the
// main window). A setting changed here is at once in the settings words that the system data stores, and in the
// subsystem it drives: volumes go to the sound thread and the movies, skip and auto mode to the presentation state,
// full screen to the window procedure. None of them waits; only an operand word that cannot be read stops the script.
#include <cstdint>

#include "base/main_window_state.h"
#include "movie/movie_playback.h"
#include "platform/window.h"
#include "script/auto_advance.h"
#include "script/commands_message_window.h"
#include "script/opcode_groups.h"
#include "script/play_modes.h"
#include "sound/sound_requests.h"
#include "system_data/settings.h"
#include "ui/play_mode_codes.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

namespace {

constexpr int32_t kFirstVoice = -1;
constexpr int32_t kSecondVoice = -2;
constexpr uint32_t kAnySkipping = kPlayModeSkipAll | kPlayModeSkipRead | kPlayModeRearmReadSkip | kPlayModeSkipChoices;
// The auto-advance wait of the page being shown is worked out again.
constexpr int32_t kAutoWaitSettingsChanged = 4;

// --- the generic shapes ------------------------------------------------------

// Reads one operand and hands it to a setter.
template <void (*Apply)(int32_t)>
bool Set(ScriptInstruction& in) {
  int32_t value;
  if (!in.args.Int(value)) return false;
  Apply(value);
  return true;
}

// One bit of a packed setting word: on when the operand is not 0.
template <uint32_t* Word, uint32_t Bit>
void SetBit(int32_t on) {
  SetSettingBits(*Word, Bit, on != 0 ? Bit : 0);
}

// A field of a packed setting word; the operand is cut to the field's width.
template <uint32_t* Word, uint32_t Mask, int Shift>
void SetField(int32_t value) {
  SetSettingBits(*Word, Mask, static_cast<uint32_t>(value) << Shift);
}

// A field read back, shifted down: single bits read as 0 or 1.
template <uint32_t* Word, uint32_t Mask, int Shift>
int32_t GetField() {
  return static_cast<int32_t>((*Word & Mask) >> Shift);
}

template <int32_t* Value>
int32_t GetInt() {
  return *Value;
}

template <int32_t (*Read)()>
bool Get(ScriptInstruction&) {
  g_ScriptRegister = Read();
  return true;
}

int32_t One() { return 1; }
int32_t Zero() { return 0; }

// --- setters -----------------------------------------------------------------

// The step-over row reads nothing at all; the ignored value is decoded.
bool Op_SkipSettingWord(ScriptInstruction&) { return true; }
void Ignore(int32_t) {}

// Asks the window procedure for the state wanted; it switches only when the
// window is not in that state yet, so two requests before the queue drains
// cannot undo each other.
void FullScreen(int32_t on) {
  if ((on != 0) == IsFullScreenSetting()) return;
  platform::PostWindowMessage(g_hWnd, WM_KESTO_TOGGLE_FULLSCREEN, on != 0 ? 1 : 0, 0);
}

// 0 stops skipping; 1 to 4 start the read-text, armed read-text, everything
// and everything-through-choices skips; any other value does nothing.
void SkipCommand(int32_t n) {
  static constexpr int32_t kCodes[] = {kSkipCodeStopAll, kSkipCodeReadText, kSkipCodeReadTextArmed, kSkipCodeEverything,
                                       kSkipCodeThroughChoices};
  if (n >= 0 && n < static_cast<int32_t>(sizeof kCodes / sizeof kCodes[0])) ControlSkipMode(kCodes[n], 0);
}

void BgmVolume(int32_t v) {
  SetBgmVolumeSetting(v);
  SetBgmVolume(v);
}
void VoiceVolume(int32_t v) {
  SetVoiceVolumeSetting(v);
  SetVoiceVolume(v, kFirstVoice);
}
void SecondVoiceVolume(int32_t v) {
  SetSecondVoiceVolumeSetting(v);
  SetVoiceVolume(v, kSecondVoice);
}
void SeVolume(int32_t v) {
  SetSeVolumeSetting(v);
  SetSeGroupVolume(v, kSeGroupScript);
}
void SystemSeVolume(int32_t v) {
  SetSystemSeVolumeSetting(v);
  SetSeGroupVolume(v, kSeGroupSystem);
}
// Every movie playing now takes the new volume too.
void MovieVolume(int32_t v) {
  SetMovieVolumeSetting(v);
  SetMovieVolume(nullptr, v);
}

void AutoWaitMode(int32_t n) { ControlAutoMode(kAutoCodeSetWaitMode, n); }

// Mode 1 or 2; anything else clears both duck bits. The music takes the new
// ratio at once.
void DuckMode(int32_t n) {
  SetVoiceDuckMode(n);
  ApplyBgmDuckRatio();
}
void DefaultDuckRatio(int32_t ratio) {
  SetDefaultBgmDuckRatio(static_cast<uint32_t>(ratio));
  ApplyBgmDuckRatio();
}

// In full screen the window leaves it and enters it again in the new mode;
// in a window the mode waits for the next switch. A mode the display code
// does not know is refused, so full screen cannot be made to fail.
void FullscreenMode(int32_t mode) {
  if (mode == g_FullscreenMode || !IsFullscreenMode(mode)) return;
  if (!IsFullScreenSetting()) {
    SetFullscreenMode(mode);
    return;
  }
  platform::SendWindowMessage(g_hWnd, WM_KESTO_TOGGLE_FULLSCREEN, 0, 0);
  SetFullscreenMode(mode);
  platform::SendWindowMessage(g_hWnd, WM_KESTO_TOGGLE_FULLSCREEN, 1, 0);
}

// A speed chosen by the player replaces the display mode, even when unchanged.
void TextSpeed(int32_t speed) {
  SetTextSpeed(speed);
  SetTextDisplayMode(0);
}

// A page already waiting in auto mode takes the new timing.
void AutoUnit(int32_t unit) {
  SetAutoAdvanceUnit(unit);
  SetAutoWaitMode(0);
  SetAutoAdvanceWait(kAutoWaitSettingsChanged, 0, 0);
}
template <uint32_t Bit>
void AutoTimingBit(int32_t on) {
  SetBit<&g_AutoAdvanceSettings, Bit>(on);
  SetAutoAdvanceWait(kAutoWaitSettingsChanged, 0, 0);
}

// --- getters -----------------------------------------------------------------

// Masked, not shifted: the sign bit is set in full screen.
int32_t FullScreenState() { return static_cast<int32_t>(g_SettingsFlags & kSettingsFullScreen); }
int32_t DuckModeState() { return GetVoiceDuckMode(); }
int32_t DefaultDuckRatioState() { return static_cast<int32_t>(g_DefaultBgmDuckRatio); }

// --- play state ---------------------------------------------------------------

int32_t SkippingState() { return (g_PlayModeFlags & kAnySkipping) != 0 ? 1 : 0; }
int32_t AutoState() { return (g_PlayModeFlags & kPlayModeAuto) != 0 ? 1 : 0; }

// The first page waits its full time from now.
bool Op_StartAutoMode(ScriptInstruction&) {
  ControlAutoMode(kAutoCodeStart, 0);
  g_AutoWaitMs = 0;
  return true;
}
bool Op_StopAutoMode(ScriptInstruction&) {
  ControlAutoMode(kAutoCodeStop, 0);
  return true;
}

// --- main window ---------------------------------------------------------------

bool Op_MinimizeWindow(ScriptInstruction&) {
  platform::PostWindowMessage(g_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  return true;
}

// Off would hand the foreground to the window below ours; the desktop gives a
// program no way to do that, so only bringing ours forward acts.
void Foreground(int32_t on) {
  if (on != 0) platform::SetForegroundWindow(g_hWnd);
}
void ShowMain(int32_t on) { platform::ShowWindow(g_hWnd, on != 0); }

// The caption is a raw offset into the text data; one outside it changes nothing.
bool Op_SetWindowCaption(ScriptInstruction& in) {
  if (const char* text = GetTextData(in.args.RawInt())) platform::SetWindowCaption(g_hWnd, text);
  return true;
}

const OpcodeDef kSettingsOps[] = {
    {0x00100002, "SkipSettingWord", "word:raw", &Op_SkipSettingWord},
    {0x00100102, "SetFullScreen", "on", Set<FullScreen>},
    {0x00100202, "SetSkipMode", "n", Set<SkipCommand>},
    {0x00100302, "IgnoreSettingValue", "value", Set<Ignore>},
    {0x00100402, "SetBgmVolume", "volume", Set<BgmVolume>},
    {0x00100502, "SetVoiceVolume", "volume", Set<VoiceVolume>},
    {0x00100602, "SetSeVolume", "volume", Set<SeVolume>},
    {0x00100702, "SetVoicePanFromSpeaker", "on", Set<SetBit<&g_SettingsFlags, kSettingsVoicePanFromZone>>},
    {0x00100802, "SetFixedVoicePan", "n", Set<SetFixedVoicePan>},
    {0x00100902, "SetTextDisplayMode", "n", Set<SetTextDisplayMode>},
    {0x00100A02, "SetAutoWaitMode", "n", Set<AutoWaitMode>},
    {0x00100E02, "SetAutoWaitModeAlias", "n", Set<AutoWaitMode>},
    {0x00100B02, "SetVoiceDuckMode", "n", Set<DuckMode>},
    {0x00100C02, "SetGroupMotionEffects", "on", Set<SetBit<&g_SettingsFlags, kSettingsGroupMotion>>},
    {0x00100D02, "SetDefaultBgmDuckRatio", "ratio", Set<DefaultDuckRatio>},
    {0x00100F02, "SetClickEndsSkip", "on", Set<SetBit<&g_PlayOptions, kPlayClickEndsSkip>>},
    {0x00101002, "SetClickEndsAuto", "on", Set<SetBit<&g_PlayOptions, kPlayClickEndsAuto>>},
    {0x00101102, "SetMovieVolume", "volume", Set<MovieVolume>},
    {0x00101202, "SetFullScreenMode", "mode", Set<FullscreenMode>},
    {0x00101302, "SetTextSpeed", "speed", Set<TextSpeed>},
    {0x00101402, "SetAutoAdvanceUnit", "unit", Set<AutoUnit>},
    {0x00101502, "SetAutoAdvanceBit24", "on", Set<AutoTimingBit<kAutoKeepCharWait>>},
    {0x00101602, "SetDecisionEndsAuto", "on", Set<SetBit<&g_AutoAdvanceSettings, kAutoInputOption>>},
    {0x00101A02, "SetAutoAdvanceBit26", "on", Set<AutoTimingBit<kAutoWaitForVoice>>},
    {0x00101702, "SetPauseWhenInactive", "on", Set<SetBit<&g_InactiveOptions, kInactivePause>>},
    {0x00101802, "SetMuteWhenInactive", "on", Set<SetBit<&g_InactiveOptions, kInactiveMute>>},
    {0x00101902, "SetSecondVoiceVolume", "volume", Set<SecondVoiceVolume>},
    {0x00101B02, "SetPlayOptions8To11", "n", Set<SetField<&g_PlayOptions, kPlaySkipOptionBits, 8>>},
    {0x00101C02, "SetSystemSeVolume", "volume", Set<SystemSeVolume>},
    {0x00101D02, "SetShowWindowBeforeMessage", "on", Set<SetBit<&g_MessageFlags, kMessageFlagShowWindowFirst>>},
    {0x00101E02, "SetVoiceAtNextMessage", "n", Set<SetField<&g_PlayOptions, kPlayNextMessageVoiceAction, 12>>},
    {0x00102002, "SetVoiceOnClick", "n", Set<SetField<&g_PlayOptions, kPlayClickVoiceAction, 4>>},
};

const OpcodeDef kSettingGetterOps[] = {
    {0x00200001, "GetUnusedSetting", "", Get<One>},
    {0x00200301, "GetIgnoredSetting", "", Get<One>},
    {0x00200101, "GetFullScreen", "", Get<FullScreenState>},
    {0x00200201, "GetSkipCommand", "", Get<Zero>},
    {0x00200401, "GetBgmVolume", "", Get<GetInt<&g_BgmVolume>>},
    {0x00200501, "GetVoiceVolume", "", Get<GetInt<&g_VoiceVolume>>},
    {0x00200601, "GetSeVolume", "", Get<GetInt<&g_SeVolume>>},
    {0x00200701, "GetVoicePanFromSpeaker", "", Get<GetField<&g_SettingsFlags, kSettingsVoicePanFromZone, 23>>},
    {0x00200801, "GetFixedVoicePan", "", Get<GetFixedVoicePan>},
    {0x00200901, "GetTextDisplayMode", "", Get<GetTextDisplayMode>},
    {0x00200A01, "GetAutoWaitMode", "", Get<GetAutoWaitMode>},
    {0x00200E01, "GetAutoWaitModeAlias", "", Get<GetAutoWaitMode>},
    {0x00200B01, "GetVoiceDuckMode", "", Get<DuckModeState>},
    {0x00200C02, "GetGroupMotionEffects", "unused:raw", Get<GetField<&g_SettingsFlags, kSettingsGroupMotion, 28>>},
    {0x00200D01, "GetDefaultBgmDuckRatio", "", Get<DefaultDuckRatioState>},
    {0x00200F01, "GetClickEndsSkip", "", Get<GetField<&g_PlayOptions, kPlayClickEndsSkip, 0>>},
    {0x00201001, "GetClickEndsAuto", "", Get<GetField<&g_PlayOptions, kPlayClickEndsAuto, 1>>},
    {0x00201101, "GetMovieVolume", "", Get<GetInt<&g_MovieVolume>>},
    {0x00201201, "GetFullScreenMode", "", Get<GetInt<&g_FullscreenMode>>},
    {0x00201301, "GetTextSpeed", "", Get<GetInt<&g_TextSpeed>>},
    {0x00201401, "GetAutoAdvanceUnit", "", Get<GetAutoAdvanceUnit>},
    {0x00201501, "GetAutoAdvanceBit24", "", Get<GetField<&g_AutoAdvanceSettings, kAutoKeepCharWait, 24>>},
    {0x00201601, "GetDecisionEndsAuto", "", Get<GetField<&g_AutoAdvanceSettings, kAutoInputOption, 25>>},
    {0x00201A01, "GetAutoAdvanceBit26", "", Get<GetField<&g_AutoAdvanceSettings, kAutoWaitForVoice, 26>>},
    {0x00201701, "GetPauseWhenInactive", "", Get<GetField<&g_InactiveOptions, kInactivePause, 0>>},
    {0x00201801, "GetMuteWhenInactive", "", Get<GetField<&g_InactiveOptions, kInactiveMute, 1>>},
    {0x00201901, "GetSecondVoiceVolume", "", Get<GetInt<&g_SecondVoiceVolume>>},
    {0x00201B02, "GetPlayOptions8To11", "unused:raw", Get<GetSkipOptions>},
    {0x00201C01, "GetSystemSeVolume", "", Get<GetInt<&g_SystemSeVolume>>},
    {0x00201D01, "GetShowWindowBeforeMessage", "", Get<GetField<&g_MessageFlags, kMessageFlagShowWindowFirst, 8>>},
    {0x00201E01, "GetVoiceAtNextMessage", "", Get<GetNextMessageVoiceAction>},
    {0x00202001, "GetVoiceOnClick", "", Get<GetClickVoiceAction>},
};

const OpcodeDef kPlayStateOps[] = {
    {0x00300001, "IsSkipping", "", Get<SkippingState>},
    {0x00300101, "IsAutoMode", "", Get<AutoState>},
    {0x00300201, "StartAutoMode", "", &Op_StartAutoMode},
    {0x00300301, "StopAutoMode", "", &Op_StopAutoMode},
};

const OpcodeDef kMainWindowOps[] = {
    {0x00500001, "MinimizeWindow", "", &Op_MinimizeWindow},
    {0x00500102, "SetWindowForeground", "on", Set<Foreground>},
    {0x00500202, "ShowMainWindow", "on", Set<ShowMain>},
    {0x00500302, "SetWindowCaption", "text-offset:text", &Op_SetWindowCaption},
};

}  // namespace

int RegisterSettingsCommands() {
  return RegisterOpcodeGroup("settings", kSettingsOps) && RegisterOpcodeGroup("setting getters", kSettingGetterOps) &&
         RegisterOpcodeGroup("play state", kPlayStateOps) && RegisterOpcodeGroup("main window", kMainWindowOps);
}
