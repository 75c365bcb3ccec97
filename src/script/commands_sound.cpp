// Commands of groups 0x0500 to 0x0506: music, sound effects, voices and the voice table, full-screen movies, the
// second voice, sound effects with script-chosen ids and system sound effects. Each posts its sound request and
// returns at once (the loading ones wait for the sound thread's answer). The sound state a save carries lives here.
#include "script/commands_sound.h"

#include "movie/movie_playback.h"
#include "script/opcode_groups.h"
#include "sound/sound_requests.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/voice_table.h"
#include "text/message_history.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

int32_t g_CurrentBgm;
int32_t g_LoopingSeFiles[kLoopingSeEntries];
int32_t g_LoopingSeIds[kLoopingSeEntries];
int32_t g_NumberedSeFiles[kNumberedSeEntries];

void ResetSoundCommands() {
  g_CurrentBgm = 0;
  ClearLoopingSoundEffects();
  for (int32_t& file : g_NumberedSeFiles) file = 0;
}

void ClearLoopingSoundEffects() {
  for (int i = 0; i < kLoopingSeEntries; ++i) {
    g_LoopingSeFiles[i] = 0;
    g_LoopingSeIds[i] = -1;
  }
}

namespace {

constexpr uint32_t kBgmLoopBit = 0x80000000u;
constexpr uint32_t kBgmPausedBit = 0x40000000u;
constexpr uint32_t kBgmFileMask = 0x0FFFFFFFu;
constexpr int32_t kNewSeId = -1;
constexpr int32_t kSecondVoiceId = -2;
constexpr int32_t kVoiceFadeMs = 1000;

uint32_t Bgm() { return static_cast<uint32_t>(g_CurrentBgm); }

// The file-name entry of a file word; null for 0 or a number outside the table.
const char* FileName(int32_t file) { return file == 0 ? nullptr : GetFileNameEntry(file); }

// Takes the first free looping entry; nothing when all nine are taken.
void RecordLoopingSe(int32_t file, int32_t id) {
  for (int i = 0; i < kLoopingSeEntries; ++i) {
    if (g_LoopingSeFiles[i] != 0) continue;
    g_LoopingSeFiles[i] = file;
    g_LoopingSeIds[i] = id;
    return;
  }
}

void FreeLoopingSe(int32_t id) {
  for (int i = 0; i < kLoopingSeEntries; ++i) {
    if (g_LoopingSeFiles[i] != 0 && g_LoopingSeIds[i] == id) {
      g_LoopingSeFiles[i] = 0;
      g_LoopingSeIds[i] = -1;
    }
  }
}

// A voice's table entry: false when the entry silences it; else the voice
// volume scaled by the entry and the entry's voice id.
bool VoiceEntryOf(const char* name, int32_t* volumeOut, int32_t* idOut) {
  const int32_t entry = LookupVoiceVolume(name, idOut);
  *volumeOut = static_cast<int32_t>(static_cast<int64_t>(g_VoiceVolume) * entry / kFullVolume);
  return entry != 0;
}

// What the settings ask of the voices still playing before a new one.
void ApplyVoiceMode() {
  switch (GetNextMessageVoiceAction()) {
    case kVoiceActionStop: StopVoice(0, kAllVoices); break;
    case kVoiceActionFade: StopVoice(kVoiceFadeMs, kAllVoices); break;
    default: break;
  }
}

// --- music ----------------------------------------------------------------

// Starts the music unless it is the current one and not paused (the loop
// bit is left out of the comparison, the paused bit is not).
bool Op_PlayBgm(ScriptInstruction& in) {
  int32_t file, loop;
  if (!in.args.Int(file) || !in.args.Int(loop)) return false;
  if ((Bgm() & ~kBgmLoopBit) == static_cast<uint32_t>(file)) return true;
  const char* name = FileName(file);
  if (!name) return true;
  LoadBgm(name, loop);
  PlayBgm();
  MarkFileSeen(file);
  g_CurrentBgm = static_cast<int32_t>(static_cast<uint32_t>(file) | (loop ? kBgmLoopBit : 0));
  return true;
}

// Fades the music out (at once for 0 ms); no music is current afterwards.
bool Op_StopBgm(ScriptInstruction& in) {
  int32_t ms;
  if (!in.args.Int(ms)) return false;
  if (ms != 0) {
    FadeOutBgm(ms);
  } else {
    StopBgm();
  }
  g_CurrentBgm = 0;
  return true;
}

// Toggles the user pause of the current music.
bool Op_ToggleBgmPause(ScriptInstruction&) {
  if ((Bgm() & kBgmFileMask) == 0) return true;
  SetBgmPause(0, 0);
  g_CurrentBgm = static_cast<int32_t>(Bgm() ^ kBgmPausedBit);
  return true;
}

bool Op_SetBgmDuckRatio(ScriptInstruction& in) {
  int32_t ratio;
  if (!in.args.Int(ratio)) return false;
  SetBgmDuckRatio(static_cast<uint32_t>(ratio));
  ApplyBgmDuckRatio();
  return true;
}

// Its one word is not read.
bool Op_ClearBgmDuckRatio(ScriptInstruction&) {
  SetBgmDuckRatio(0);
  ApplyBgmDuckRatio();
  return true;
}

// Crossfades to the music unless it is the current one, paused or not.
bool Op_CrossfadeBgm(ScriptInstruction& in) {
  int32_t file, ms, loop;
  if (!in.args.Int(file) || !in.args.Int(ms) || !in.args.Int(loop)) return false;
  if ((Bgm() & kBgmFileMask) == static_cast<uint32_t>(file)) return true;
  const char* name = FileName(file);
  if (!name) return true;
  LoadBgm(name, loop);
  CrossfadeBgm(ms);
  MarkFileSeen(file);
  g_CurrentBgm = static_cast<int32_t>(static_cast<uint32_t>(file) | (loop ? kBgmLoopBit : 0));
  return true;
}

// --- sound effects with automatic ids ----------------------------------------

// Loads and plays an effect under a new id (the register gets it); a loop
// started at the scenario's level is recorded so that a load replays it.
bool Op_PlaySoundEffect(ScriptInstruction& in) {
  int32_t file, loop, pan;
  if (!in.args.Int(file) || !in.args.Int(loop) || !in.args.Int(pan)) return false;
  const char* name = FileName(file);
  const int32_t id = name ? LoadSoundEffect(name, kNewSeId, pan, kSeGroupScript) : -1;
  g_ScriptRegister = id;
  if (id == -1) return true;
  PlaySoundEffect(id, loop);
  MarkFileSeen(file);
  if (loop && g_ContextLevel == 0) RecordLoopingSe(file, id);
  return true;
}

bool Op_UnloadSoundEffects(ScriptInstruction&) {
  UnloadSoundEffect(-1, 0);
  ClearLoopingSoundEffects();
  return true;
}

bool Op_FadeOutSoundEffects(ScriptInstruction& in) {
  int32_t ms;
  if (!in.args.Int(ms)) return false;
  UnloadSoundEffect(-1, ms);
  ClearLoopingSoundEffects();
  return true;
}

// A negative id fades out the whole group.
bool Op_UnloadSoundEffect(ScriptInstruction& in) {
  int32_t id, ms;
  if (!in.args.Int(id) || !in.args.Int(ms)) return false;
  UnloadSoundEffect(id, ms);
  if (id < 0) {
    ClearLoopingSoundEffects();
  } else {
    FreeLoopingSe(id);
  }
  return true;
}

// --- voices -----------------------------------------------------------------

// Plays a voice at its table volume; the message's history voice list starts
// with it in any case (an empty list for file 0).
bool Op_PlayVoice(ScriptInstruction& in) {
  int32_t file, pan;
  if (!in.args.Int(file) || !in.args.Int(pan)) return false;
  const char* name = FileName(file);
  int32_t id = -1, volume = 0;
  if (name && VoiceEntryOf(name, &volume, &id)) {
    ApplyVoiceMode();
    PlayVoice(name, pan, id, volume);
  }
  BeginBacklogVoiceList(name);
  return true;
}

// A voice under the script's id (0 plays nothing). File 0 plays no voice
// either, but the history's voice list still begins (empty).
bool Op_PlayVoiceWithId(ScriptInstruction& in) {
  int32_t id, pan, noHistory;
  if (!in.args.Int(id)) return false;
  const int32_t file = in.args.RawInt();
  if (!in.args.Int(pan) || !in.args.Int(noHistory)) return false;
  const char* name = FileName(file);
  int32_t entryId = -1, volume = 0;
  if (id != 0 && name && VoiceEntryOf(name, &volume, &entryId)) {
    ApplyVoiceMode();
    PlayVoice(name, pan, id, volume);
  }
  if (noHistory == 0) BeginBacklogVoiceList(name);
  return true;
}

bool Op_StopVoices(ScriptInstruction&) {
  StopVoice(0, kAllVoices);
  return true;
}

bool Op_FadeOutVoices(ScriptInstruction& in) {
  int32_t ms;
  if (!in.args.Int(ms)) return false;
  StopVoice(ms, kAllVoices);
  return true;
}

bool Op_ToggleVoicePause(ScriptInstruction&) {
  ToggleVoicePause();
  return true;
}

bool Op_ClearVoiceTable(ScriptInstruction&) {
  ClearVoiceTable();
  return true;
}

// The default entry for file 0.
bool Op_SetVoiceTableEntry(ScriptInstruction& in) {
  const int32_t file = in.args.RawInt();
  int32_t volume;
  if (!in.args.Int(volume)) return false;
  SetVoiceTableEntry(FileName(file), volume, -1);
  return true;
}

bool Op_SetVoiceTableEntryWithId(ScriptInstruction& in) {
  int32_t id;
  if (!in.args.Int(id)) return false;
  const int32_t file = in.args.RawInt();
  int32_t volume;
  if (!in.args.Int(volume)) return false;
  SetVoiceTableEntry(FileName(file), volume, id);
  return true;
}

// Plays the current message's voices again, at the first voice's volume.
bool Op_ReplayMessageVoices(ScriptInstruction&) {
  BacklogVoiceList pending{};
  if (!GetPendingVoiceNames(&pending) || pending.count == 0) return true;
  int32_t id = -1, volume = 0;
  if (!VoiceEntryOf(pending.names[0], &volume, &id)) return true;
  const VoiceList list{pending.count, pending.names};
  PlayVoiceList(&list, kCentrePan, id, volume);
  return true;
}

bool Op_GetVoiceTableVolume(ScriptInstruction& in) {
  const int32_t file = in.args.RawInt();
  const char* name = FileName(file);
  g_ScriptRegister = name ? GetVoiceTableEntry(name, nullptr) : -1;
  return true;
}

bool Op_IsVoicePlaying(ScriptInstruction& in) {
  int32_t id;
  if (!in.args.Int(id)) return false;
  g_ScriptRegister = id == -1 ? IsAnyVoicePlaying() : IsVoicePlaying(id);
  return true;
}

// --- full-screen movies -------------------------------------------------------

// Plays the movie while the script waits in the movie state; the music stops
// first unless asked to go on.
bool PlayMovieCommand(ScriptInstruction& in, int32_t file, int32_t keepMusic) {
  if (keepMusic == 0) StopBgm();
  const char* name = FileName(file);
  if (!name) return true;
  const int started = PlayMovieAndWait(name);
  MarkFileSeen(file);
  if (started) *in.waitState = kWaitMovie;
  return true;
}

bool Op_PlayMovie(ScriptInstruction& in) { return PlayMovieCommand(in, in.args.RawInt(), 0); }

bool Op_PlayMovieKeepMusic(ScriptInstruction& in) {
  const int32_t file = in.args.RawInt();
  int32_t keepMusic;
  if (!in.args.Int(keepMusic)) return false;
  return PlayMovieCommand(in, file, keepMusic);
}

bool Op_CloseMovie(ScriptInstruction& in) {
  CloseFullscreenMovie();
  *in.waitState = kWaitRun;
  return true;
}

// --- the second voice ---------------------------------------------------------

bool Op_PlaySecondVoice(ScriptInstruction& in) {
  int32_t file;
  if (!in.args.Int(file)) return false;
  if (const char* name = FileName(file)) PlayVoice(name, kCentrePan, kSecondVoiceId, g_SecondVoiceVolume);
  return true;
}

bool Op_StopSecondVoice(ScriptInstruction& in) {
  int32_t ms;
  if (!in.args.Int(ms)) return false;
  StopVoice(ms, kSecondVoiceId);
  return true;
}

// --- sound effects with script-chosen ids --------------------------------------

// Which file each numbered id holds, so that a recorded loop names its own file.
void RememberNumberedSe(int32_t id, int32_t file) {
  if (id >= 0 && id < kNumberedSeEntries) g_NumberedSeFiles[id] = file;
}

int32_t NumberedSeFile(int32_t id) { return id >= 0 && id < kNumberedSeEntries ? g_NumberedSeFiles[id] : 0; }

bool LoadEffectWithId(ScriptInstruction& in, int32_t group) {
  int32_t id, pan;
  if (!in.args.Int(id)) return false;
  const int32_t file = in.args.RawInt();
  if (!in.args.Int(pan)) return false;
  const char* name = FileName(file);
  g_ScriptRegister = name ? LoadSoundEffect(name, id, pan, group) : -1;
  if (group == kSeGroupScript && name) {
    MarkFileSeen(file);
    if (g_ScriptRegister != -1) RememberNumberedSe(g_ScriptRegister, file);
  }
  return true;
}

bool Op_LoadSoundEffectWithId(ScriptInstruction& in) { return LoadEffectWithId(in, kSeGroupScript); }

bool Op_UnloadSoundEffectById(ScriptInstruction& in) {
  int32_t id;
  if (!in.args.Int(id)) return false;
  UnloadSoundEffect(id, 0);
  FreeLoopingSe(id);
  return true;
}

// A loop started at the scenario's level is recorded under the file the id
// was loaded from, so that a load brings back that very effect.
bool Op_PlaySoundEffectById(ScriptInstruction& in) {
  int32_t id, loop, unused;
  if (!in.args.Int(id) || !in.args.Int(loop) || !in.args.Int(unused)) return false;
  PlaySoundEffect(id, loop);
  const int32_t file = NumberedSeFile(id);
  if (loop && g_ContextLevel == 0 && file != 0) RecordLoopingSe(file, id);
  return true;
}

bool Op_StopSoundEffect(ScriptInstruction& in) {
  int32_t id, ms;
  if (!in.args.Int(id) || !in.args.Int(ms)) return false;
  StopSoundEffect(id, ms);
  return true;
}

// --- system sound effects (group 1) -------------------------------------------

bool Op_LoadSystemSoundEffect(ScriptInstruction& in) { return LoadEffectWithId(in, kSeGroupSystem); }

bool Op_UnloadSystemSoundEffect(ScriptInstruction& in) {
  int32_t id;
  if (!in.args.Int(id)) return false;
  UnloadSoundEffect(id, 0);
  return true;
}

bool Op_PlaySystemSoundEffectById(ScriptInstruction& in) {
  int32_t id, loop, unused;
  if (!in.args.Int(id) || !in.args.Int(loop) || !in.args.Int(unused)) return false;
  PlaySoundEffect(id, loop);
  return true;
}

bool Op_PlaySystemSoundEffect(ScriptInstruction& in) {
  const int32_t file = in.args.RawInt();
  int32_t loop, pan;
  if (!in.args.Int(loop) || !in.args.Int(pan)) return false;
  const char* name = FileName(file);
  const int32_t id = name ? LoadSoundEffect(name, kNewSeId, pan, kSeGroupSystem) : -1;
  g_ScriptRegister = id;
  if (id != -1) PlaySoundEffect(id, loop);
  return true;
}

const OpcodeDef kMusicOps[] = {
    {0x05000003, "PlayBgm", "file:bgm* loop", &Op_PlayBgm},
    {0x05000102, "StopBgm", "ms", &Op_StopBgm},
    {0x05000201, "ToggleBgmPause", "", &Op_ToggleBgmPause},
    {0x05000302, "SetBgmDuckRatio", "ratio", &Op_SetBgmDuckRatio},
    {0x05000402, "ClearBgmDuckRatio", "unused:raw", &Op_ClearBgmDuckRatio},
    {0x05000504, "CrossfadeBgm", "file:bgm* ms loop", &Op_CrossfadeBgm},
};

const OpcodeDef kSoundEffectOps[] = {
    {0x05010004, "PlaySoundEffect", "file:se* loop pan-index", &Op_PlaySoundEffect},
    {0x05010101, "UnloadSoundEffects", "", &Op_UnloadSoundEffects},
    {0x05010102, "FadeOutSoundEffects", "ms", &Op_FadeOutSoundEffects},
    {0x05010103, "UnloadSoundEffect", "id ms", &Op_UnloadSoundEffect},
};

const OpcodeDef kVoiceOps[] = {
    {0x05020003, "PlayVoice", "voice-file:voice?* pan-index", &Op_PlayVoice},
    {0x05020005, "PlayVoiceWithId", "id voice-file:voice? pan-index no-history", &Op_PlayVoiceWithId},
    {0x05020101, "StopVoices", "", &Op_StopVoices},
    {0x05020102, "FadeOutVoices", "ms", &Op_FadeOutVoices},
    {0x05020201, "ToggleVoicePause", "", &Op_ToggleVoicePause},
    {0x05020301, "ClearVoiceTable", "", &Op_ClearVoiceTable},
    {0x05020403, "SetVoiceTableEntry", "name-file:name volume", &Op_SetVoiceTableEntry},
    {0x05020404, "SetVoiceTableEntryWithId", "id name-file:name volume", &Op_SetVoiceTableEntryWithId},
    {0x05020501, "ReplayMessageVoices", "", &Op_ReplayMessageVoices},
    {0x05020502, "GetVoiceTableVolume", "name-file:name", &Op_GetVoiceTableVolume},
    {0x05020602, "IsVoicePlaying", "id", &Op_IsVoicePlaying},
};

const OpcodeDef kMovieOps[] = {
    {0x05030002, "PlayMovie", "movie-file:movie", &Op_PlayMovie},
    {0x05030003, "PlayMovieKeepMusic", "movie-file:movie keep-music", &Op_PlayMovieKeepMusic},
    {0x05030101, "CloseMovie", "", &Op_CloseMovie},
};

const OpcodeDef kSecondVoiceOps[] = {
    {0x05040002, "PlaySecondVoice", "voice-file:voice?*", &Op_PlaySecondVoice},
    {0x05040102, "StopSecondVoice", "ms", &Op_StopSecondVoice},
};

const OpcodeDef kNumberedSoundEffectOps[] = {
    {0x05050004, "LoadSoundEffectWithId", "id file:se pan-index", &Op_LoadSoundEffectWithId},
    {0x05050102, "UnloadSoundEffectById", "id", &Op_UnloadSoundEffectById},
    {0x05050204, "PlaySoundEffectById", "id loop one-not-used", &Op_PlaySoundEffectById},
    {0x05050303, "StopSoundEffect", "id ms", &Op_StopSoundEffect},
};

const OpcodeDef kSystemSoundEffectOps[] = {
    {0x05060004, "LoadSystemSoundEffect", "id file:se pan-index", &Op_LoadSystemSoundEffect},
    {0x05060102, "UnloadSystemSoundEffect", "id", &Op_UnloadSystemSoundEffect},
    {0x05060204, "PlaySystemSoundEffectById", "id loop one-not-used", &Op_PlaySystemSoundEffectById},
    {0x05060404, "PlaySystemSoundEffect", "file:se loop pan-index", &Op_PlaySystemSoundEffect},
};

}  // namespace

void RestartSavedSound() {
  const uint32_t bgm = Bgm();
  if (const char* name = FileName(static_cast<int32_t>(bgm & kBgmFileMask))) {
    LoadBgm(name, (bgm & kBgmLoopBit) ? 1 : 0);
    PlayBgm();
    if (bgm & kBgmPausedBit) SetBgmPause(0, 0);
  }
  for (int i = 0; i < kLoopingSeEntries; ++i) {
    const char* name = FileName(g_LoopingSeFiles[i]);
    if (!name) continue;
    const int32_t id = LoadSoundEffect(name, g_LoopingSeIds[i], kCentrePan, kSeGroupScript);
    if (id != -1) PlaySoundEffect(id, 1);
  }
}

int RegisterSoundCommands() {
  return RegisterOpcodeGroup("music", kMusicOps) && RegisterOpcodeGroup("sound effects", kSoundEffectOps) &&
         RegisterOpcodeGroup("voices", kVoiceOps) && RegisterOpcodeGroup("movies", kMovieOps) &&
         RegisterOpcodeGroup("second voice", kSecondVoiceOps) &&
         RegisterOpcodeGroup("numbered sound effects", kNumberedSoundEffectOps) &&
         RegisterOpcodeGroup("system sound effects", kSystemSoundEffectOps);
}
