// The sound thread: owns the output and every buffer, refills streams as
// their notifications come, carries out requests, and between batches of
// requests advances fades, ducking and the end of sounds.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/threads.h"
#include "sound/sound_effect.h"
#include "sound/sound_stream.h"

// The thread routine; arg carries the main window handle for error reports.
int SoundThreadMain(void* arg);

// Set by the thread as it ends, so that requests stop posting to it.
extern std::atomic<int> g_SoundThreadEnded;
// Upkeep passes run since the thread started, and the pass that follows the
// last voice query, so that a requester can tell when that pass has run.
extern std::atomic<uint32_t> g_SoundPasses;
extern std::atomic<uint32_t> g_SoundQueryPass;

// The thread's channels and slots, reachable for the thread's own functions.
struct SoundThreadState {
  CSoundStream* channelA = nullptr;
  CSoundStream* channelB = nullptr;
  int32_t currentMusic = 0;  // 0 none, 1 A, 2 B
  int32_t loadedMusic = 1;
  CSoundStream* voices = nullptr;
  CSoundEffect slots[kSoundEffectSlots];
  bool allPaused = false;
  bool allMuted = false;
  platform::EventHandle replies[4] = {};
};

// One message as the thread handles it (0 for the quit message).
int HandleSoundMessage(SoundThreadState& s, const platform::ThreadMessage& m);
void SoundUpkeep(SoundThreadState& s);
