// Requests to the sound thread.
#pragma once

#include <cstdint>

#include "platform/window.h"

// Stops a voice (-1 every voice) with a fade-out of fadeMs.
void StopVoice(int32_t fadeMs, int32_t voice);

int StartSoundThread(platform::WindowHandle window);
void StopSoundThread();
void SetBgmVolume(int32_t volume);
void SetSeGroupVolume(int32_t volume, int32_t group);
void SetBgmPause(int32_t mode, int32_t on);
void PauseAllSoundEffects(int32_t on);
void MuteAllSound(int32_t on);
void PauseAllSound(int32_t on);
