// Commands of groups 0x0500 to 0x0506: music, sound effects, voices and the voice table, and full-screen movies. They
// are recognised and skipped by their length until they are built. The sound state a save carries lives here as well.
#include "script/commands_sound.h"

#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

int32_t g_CurrentBgm;
int32_t g_LoopingSeFiles[kLoopingSeEntries];
int32_t g_LoopingSeIds[kLoopingSeEntries];

void ResetSoundCommands() {
  g_CurrentBgm = 0;
  for (int i = 0; i < kLoopingSeEntries; ++i) {
    g_LoopingSeFiles[i] = 0;
    g_LoopingSeIds[i] = -1;
  }
}

namespace {

const OpcodeDef kMusicOps[] = {
    {0x05000003, "PlayBgm", 2, nullptr},
    {0x05000102, "StopBgm", 1, nullptr},
    {0x05000201, "ToggleBgmPause", 0, nullptr},
    {0x05000302, "SetBgmDuckRatio", 1, nullptr},
    {0x05000402, "ClearBgmDuckRatio", 1, nullptr},
    {0x05000504, "CrossfadeBgm", 3, nullptr},
};

const OpcodeDef kSoundEffectOps[] = {
    {0x05010004, "PlaySoundEffect", 3, nullptr},
    {0x05010101, "UnloadSoundEffects", 0, nullptr},
    {0x05010102, "FadeOutSoundEffects", 1, nullptr},
    {0x05010103, "UnloadSoundEffect", 2, nullptr},
};

const OpcodeDef kVoiceOps[] = {
    {0x05020003, "PlayVoice", 2, nullptr},
    {0x05020005, "PlayVoiceWithId", 4, nullptr},
    {0x05020101, "StopVoices", 0, nullptr},
    {0x05020102, "FadeOutVoices", 1, nullptr},
    {0x05020201, "ToggleVoicePause", 0, nullptr},
    {0x05020301, "ClearVoiceTable", 0, nullptr},
    {0x05020403, "SetVoiceTableEntry", 2, nullptr},
    {0x05020404, "SetVoiceTableEntryWithId", 3, nullptr},
    {0x05020501, "ReplayMessageVoices", 0, nullptr},
    {0x05020502, "GetVoiceTableVolume", 1, nullptr},
    {0x05020602, "IsVoicePlaying", 1, nullptr},
};

const OpcodeDef kMovieOps[] = {
    {0x05030002, "PlayMovie", 1, nullptr},
    {0x05030003, "PlayMovieKeepMusic", 2, nullptr},
    {0x05030101, "CloseMovie", 0, nullptr},
};

const OpcodeDef kSecondVoiceOps[] = {
    {0x05040002, "PlaySecondVoice", 1, nullptr},
    {0x05040102, "StopSecondVoice", 1, nullptr},
};

const OpcodeDef kNumberedSoundEffectOps[] = {
    {0x05050004, "LoadSoundEffectWithId", 3, nullptr},
    {0x05050102, "UnloadSoundEffectById", 1, nullptr},
    {0x05050204, "PlaySoundEffectById", 3, nullptr},
    {0x05050303, "StopSoundEffect", 2, nullptr},
};

const OpcodeDef kSystemSoundEffectOps[] = {
    {0x05060004, "LoadSystemSoundEffect", 3, nullptr},
    {0x05060102, "UnloadSystemSoundEffect", 1, nullptr},
    {0x05060204, "PlaySystemSoundEffectById", 3, nullptr},
    {0x05060404, "PlaySystemSoundEffect", 3, nullptr},
};

}  // namespace

int RegisterSoundCommands() {
  return RegisterOpcodeGroup("music", kMusicOps) && RegisterOpcodeGroup("sound effects", kSoundEffectOps) &&
         RegisterOpcodeGroup("voices", kVoiceOps) && RegisterOpcodeGroup("movies", kMovieOps) &&
         RegisterOpcodeGroup("second voice", kSecondVoiceOps) &&
         RegisterOpcodeGroup("numbered sound effects", kNumberedSoundEffectOps) &&
         RegisterOpcodeGroup("system sound effects", kSystemSoundEffectOps);
}
