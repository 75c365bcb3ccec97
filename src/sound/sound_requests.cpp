// Stand-ins until the sound thread exists: requests are taken and do nothing.
#include "sound/sound_requests.h"

void StopVoice(int32_t, int32_t) {}
int StartSoundThread(platform::WindowHandle) { return 1; }
void StopSoundThread() {}
void SetBgmVolume(int32_t) {}
void SetSeGroupVolume(int32_t, int32_t) {}
void SetBgmPause(int32_t, int32_t) {}
void PauseAllSoundEffects(int32_t) {}
void MuteAllSound(int32_t) {}
void PauseAllSound(int32_t) {}
