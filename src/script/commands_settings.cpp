// Commands of groups 0x0010 (player settings), 0x0020 (reading them back), 0x0030 (skip and auto mode) and 0x0050 (the
// main window). They are recognised and skipped by their length until they are built.
#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

namespace {

const OpcodeDef kSettingsOps[] = {
    {0x00100002, "SkipSettingWord", 1, nullptr},
    {0x00100102, "SetFullScreen", 1, nullptr},
    {0x00100202, "SetSkipMode", 1, nullptr},
    {0x00100302, "IgnoreSettingValue", 1, nullptr},
    {0x00100402, "SetBgmVolume", 1, nullptr},
    {0x00100502, "SetVoiceVolume", 1, nullptr},
    {0x00100602, "SetSeVolume", 1, nullptr},
    {0x00100702, "SetVoicePanFromSpeaker", 1, nullptr},
    {0x00100802, "SetFixedVoicePan", 1, nullptr},
    {0x00100902, "SetTextDisplayMode", 1, nullptr},
    {0x00100A02, "SetAutoWaitMode", 1, nullptr},
    {0x00100E02, "SetAutoWaitModeAlias", 1, nullptr},
    {0x00100B02, "SetVoiceDuckMode", 1, nullptr},
    {0x00100C02, "SetGroupMotionEffects", 1, nullptr},
    {0x00100D02, "SetDefaultBgmDuckRatio", 1, nullptr},
    {0x00100F02, "SetClickEndsSkip", 1, nullptr},
    {0x00101002, "SetClickEndsAuto", 1, nullptr},
    {0x00101102, "SetMovieVolume", 1, nullptr},
    {0x00101202, "SetFullScreenMode", 1, nullptr},
    {0x00101302, "SetTextSpeed", 1, nullptr},
    {0x00101402, "SetAutoAdvanceUnit", 1, nullptr},
    {0x00101502, "SetAutoAdvanceBit24", 1, nullptr},
    {0x00101602, "SetDecisionEndsAuto", 1, nullptr},
    {0x00101A02, "SetAutoAdvanceBit26", 1, nullptr},
    {0x00101702, "SetPauseWhenInactive", 1, nullptr},
    {0x00101802, "SetMuteWhenInactive", 1, nullptr},
    {0x00101902, "SetSecondVoiceVolume", 1, nullptr},
    {0x00101B02, "SetPlayOptions8To11", 1, nullptr},
    {0x00101C02, "SetSystemSeVolume", 1, nullptr},
    {0x00101D02, "SetShowWindowBeforeMessage", 1, nullptr},
    {0x00101E02, "SetVoiceAtNextMessage", 1, nullptr},
    {0x00102002, "SetVoiceOnClick", 1, nullptr},
};

const OpcodeDef kSettingGetterOps[] = {
    {0x00200001, "GetUnusedSetting", 0, nullptr},
    {0x00200301, "GetIgnoredSetting", 0, nullptr},
    {0x00200101, "GetFullScreen", 0, nullptr},
    {0x00200201, "GetSkipCommand", 0, nullptr},
    {0x00200401, "GetBgmVolume", 0, nullptr},
    {0x00200501, "GetVoiceVolume", 0, nullptr},
    {0x00200601, "GetSeVolume", 0, nullptr},
    {0x00200701, "GetVoicePanFromSpeaker", 0, nullptr},
    {0x00200801, "GetFixedVoicePan", 0, nullptr},
    {0x00200901, "GetTextDisplayMode", 0, nullptr},
    {0x00200A01, "GetAutoWaitMode", 0, nullptr},
    {0x00200E01, "GetAutoWaitModeAlias", 0, nullptr},
    {0x00200B01, "GetVoiceDuckMode", 0, nullptr},
    {0x00200C02, "GetGroupMotionEffects", 1, nullptr},
    {0x00200D01, "GetDefaultBgmDuckRatio", 0, nullptr},
    {0x00200F01, "GetClickEndsSkip", 0, nullptr},
    {0x00201001, "GetClickEndsAuto", 0, nullptr},
    {0x00201101, "GetMovieVolume", 0, nullptr},
    {0x00201201, "GetFullScreenMode", 0, nullptr},
    {0x00201301, "GetTextSpeed", 0, nullptr},
    {0x00201401, "GetAutoAdvanceUnit", 0, nullptr},
    {0x00201501, "GetAutoAdvanceBit24", 0, nullptr},
    {0x00201601, "GetDecisionEndsAuto", 0, nullptr},
    {0x00201A01, "GetAutoAdvanceBit26", 0, nullptr},
    {0x00201701, "GetPauseWhenInactive", 0, nullptr},
    {0x00201801, "GetMuteWhenInactive", 0, nullptr},
    {0x00201901, "GetSecondVoiceVolume", 0, nullptr},
    {0x00201B02, "GetPlayOptions8To11", 1, nullptr},
    {0x00201C01, "GetSystemSeVolume", 0, nullptr},
    {0x00201D01, "GetShowWindowBeforeMessage", 0, nullptr},
    {0x00201E01, "GetVoiceAtNextMessage", 0, nullptr},
    {0x00202001, "GetVoiceOnClick", 0, nullptr},
};

const OpcodeDef kPlayStateOps[] = {
    {0x00300001, "IsSkipping", 0, nullptr},
    {0x00300101, "IsAutoMode", 0, nullptr},
    {0x00300201, "StartAutoMode", 0, nullptr},
    {0x00300301, "StopAutoMode", 0, nullptr},
};

const OpcodeDef kMainWindowOps[] = {
    {0x00500001, "MinimizeWindow", 0, nullptr},
    {0x00500102, "SetWindowForeground", 1, nullptr},
    {0x00500202, "ShowMainWindow", 1, nullptr},
    {0x00500302, "SetWindowCaption", 1, nullptr},
};

}  // namespace

int RegisterSettingsCommands() {
  return RegisterOpcodeGroup("settings", kSettingsOps) && RegisterOpcodeGroup("setting getters", kSettingGetterOps) &&
         RegisterOpcodeGroup("play state", kPlayStateOps) && RegisterOpcodeGroup("main window", kMainWindowOps);
}
