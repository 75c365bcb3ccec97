// The thread messages of the sound thread and the request record of voices.
#pragma once

#include <cstdint>

enum SoundMessage : uint32_t {
  kSoundQuit = 0x500,
  kSoundLoadBgm = 0x501,
  kSoundPlayBgm = 0x502,
  kSoundStopBgm = 0x503,
  kSoundPauseBgm = 0x504,
  kSoundBgmVolume = 0x505,
  kSoundLoadSe = 0x506,
  kSoundUnloadSe = 0x507,
  kSoundPlaySe = 0x508,
  kSoundStopSe = 0x509,
  kSoundSeVolume = 0x50A,
  kSoundSeGroupVolume = 0x50B,
  kSoundPlayVoice = 0x50E,
  kSoundStopVoice = 0x510,
  kSoundToggleVoicePause = 0x511,
  kSoundVoiceVolume = 0x512,
  kSoundSePan = 0x513,
  kSoundVoicePan = 0x514,
  kSoundFadeOutBgm = 0x515,
  kSoundCrossfadeBgm = 0x516,
  kSoundVoiceQuery = 0x517,
  kSoundPauseAllSe = 0x518,
  kSoundPauseAll = 0x519,
  kSoundPlayVoiceList = 0x51A,
  kSoundMuteAll = 0x51B,
  kSoundBgmDuckRatio = 0x51D,
  kSoundSeGroup = 0x51E,
  kSoundGroup0Volume = 0x51F,
  kSoundGroup1Volume = 0x520,
};

// Built by the requester and passed by address; the thread writes lengthMs
// before it sets the reply.
struct VoiceRequest {
  const void* name;  // a file name, or a VoiceList for 0x51A
  uint32_t duckRatio;
  int32_t lengthMs;
  int32_t voiceId;
  int32_t volume;
  int32_t pan;
};

// Reply event names.
inline constexpr const char* kReplyBgmLoaded = "DSEBGMNew";
inline constexpr const char* kReplyVoiceStarted = "DSELVNew";
inline constexpr const char* kReplySeLoaded = "DSESENew";
inline constexpr const char* kReplyVoiceQuery = "DSEGETInfo";

inline constexpr uint32_t kSoundErrorNoDevice = 0x80000000u;
inline constexpr uint32_t kSoundErrorNoSlots = 0x110001u;
