// Requests to the sound thread, made on the window thread: each posts one
// thread message; the ones that need an answer wait for a reply event. Every
// request returns at once (with the value in brackets) while the thread is
// not running.
#pragma once

#include <cstdint>

#include "platform/window.h"
#include "sound/sound_stream.h"

extern int g_SoundThreadRunning;
extern uint32_t g_SoundThreadId;
// Next sound-effect id handed out for a negative id; counts from 9.
extern int32_t g_NextSeId;
// The duck ratios a script sets and the default from the settings command.
extern uint32_t g_BgmDuckRatio;
extern uint32_t g_DefaultBgmDuckRatio;
// Set the ratios; ApplyBgmDuckRatio then gives the music the one in force.
void SetBgmDuckRatio(uint32_t ratio);
void SetDefaultBgmDuckRatio(uint32_t ratio);

// Filled by the movie player at start-up: mutes every movie's sound.
extern void (*g_SetMoviesMutedHook)(int on);

// Sees every request with its name and integer arguments (tests; null in the program).
using SoundRequestTap = void (*)(const char* name, const int32_t* args, int count);
extern SoundRequestTap g_SoundRequestTap;

// Pan of a pan index 0..6 (-10000, -100, -10, 0, 10, 100, 10000; else 0).
int32_t PanOfIndex(int32_t index);
// The pan index the commands pass for a sound in the centre.
constexpr int32_t kCentrePan = -1;
// Sound-effect groups, each with a volume of its own.
constexpr int32_t kSeGroupScript = 0;
constexpr int32_t kSeGroupSystem = 1;
// The duck ratio the settings' duck mode gives a voice.
uint32_t VoiceDuckRatio();

int StartSoundThread(platform::WindowHandle window);
void StopSoundThread();

void LoadBgm(const char* name, int32_t loop);
void PlayBgm();
int CrossfadeBgm(int32_t ms);
void StopBgm();
void FadeOutBgm(int32_t ms);
void SetBgmPause(int32_t mode, int32_t on);
void SetBgmVolume(int32_t volume);
int ApplyBgmDuckRatio();

// The id the effect was loaded under, -1 when the request could not be posted.
int32_t LoadSoundEffect(const char* name, int32_t id, int32_t panIndex, int32_t group);
void UnloadSoundEffect(int32_t id, int32_t ms);
int PlaySoundEffect(int32_t id, int32_t loop);
void StopSoundEffect(int32_t id, int32_t ms);
void SetSeGroupVolume(int32_t volume, int32_t group);
int PauseAllSoundEffects(int32_t on);

// The voice's length in ms, 0 when nothing plays.
int32_t PlayVoice(const char* name, int32_t panIndex, int32_t id, int32_t volume);
int32_t PlayVoiceList(const VoiceList* list, int32_t panIndex, int32_t id, int32_t volume);
// The voice id that stands for every voice.
constexpr int32_t kAllVoices = -1;
// Stops a voice (kAllVoices every voice) with a fade-out of fadeMs; nonzero when posted.
int StopVoice(int32_t fadeMs, int32_t voice);
void ToggleVoicePause();
void SetVoiceVolume(int32_t volume, int32_t id);
int IsAnyVoicePlaying();
int IsVoicePlaying(int32_t id);

int PauseAllSound(int32_t on);
int MuteAllSound(int32_t on);

// Back to the start state of the request side's play values.
void ResetSoundRequests();
