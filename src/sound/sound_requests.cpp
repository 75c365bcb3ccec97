// Stand-ins until the sound thread exists: requests are taken and do nothing
// but report themselves.
#include "sound/sound_requests.h"

#include "core/stand_in_calls.h"

void StopVoice(int32_t fadeMs, int32_t voice) { RecordStandInCall("StopVoice", fadeMs, voice); }
int StartSoundThread(platform::WindowHandle) {
  RecordStandInCall("StartSoundThread");
  return 1;
}
void StopSoundThread() { RecordStandInCall("StopSoundThread"); }
void SetBgmVolume(int32_t volume) { RecordStandInCall("SetBgmVolume", volume); }
void SetSeGroupVolume(int32_t volume, int32_t group) { RecordStandInCall("SetSeGroupVolume", volume, group); }
void SetBgmPause(int32_t mode, int32_t on) { RecordStandInCall("SetBgmPause", mode, on); }
void PauseAllSoundEffects(int32_t on) { RecordStandInCall("PauseAllSoundEffects", on); }
void MuteAllSound(int32_t on) { RecordStandInCall("MuteAllSound", on); }
void PauseAllSound(int32_t on) { RecordStandInCall("PauseAllSound", on); }
