// Sound-effect slots: each holds one whole decoded sound in a buffer of its
// own format, with a base volume, a fade and a group (1: system sounds).
#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_io.h"
#include "platform/audio_convert.h"
#include "platform/audio_mixer.h"
#include "system_data/settings.h"

inline constexpr int kSoundEffectSlots = 9;

struct DecodedFormat {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t averageBytes = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
};

struct DecodedSound {
  bool loaded = false;
  bool refused = false;  // the file was found and refused, and a line said why
  uint32_t pcmSize = 0;
  uint32_t lengthMs = 0;
  DecodedFormat format;
  std::vector<uint8_t> data;
};

// A RIFF "WAVE" image held whole in memory: its format and where its data lies.
struct RiffWave {
  platform::WavPayloadFormat format;
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  uint32_t statedSize = 0;  // what the "data" chunk's header says it holds
  uint32_t factFrames = 0;  // frames a compressed payload holds ("fact"), 0 when not given
};
// Walks every chunk of the image; false without a usable "fmt " or "data".
bool ParseRiffWave(ByteReader& bytes, RiffWave* wave);
// Turns a parsed image into 16-bit (or 8-bit) PCM that a buffer can hold;
// every other kind goes through the converter. 1 on success; on failure
// *why (when given) says why for the log line.
int DecodeRiffWave(const RiffWave& wave, DecodedSound* out, const char** why = nullptr);

// Decodes "path.ogg", else "path" or "path.wav" (loose or in "SE.dat"). 1/0;
// a file found and refused marks out->refused.
int LoadSoundEffectData(const char* path, DecodedSound* out);

class CSoundEffect {
 public:
  ~CSoundEffect();
  int Load(const char* path);
  void Play(bool looping);
  void Stop(uint32_t fadeOutMs);
  void Release();
  void SetBaseVolume(int32_t v);
  void SetPause(int32_t mode, bool on);
  void SetPan(int32_t value);
  void SetMute(bool on);
  bool IsIdle() const;
  void Upkeep();
  void ApplyVolume();

  platform::AudioBuffer buffer = 0;
  int32_t baseVolume = kFullVolume;
  int32_t fadeFactor = kFullVolume;
  uint32_t fadeMs = 0;
  uint32_t fadeStart = 0;
  int32_t fadeMode = 0;
  bool playing = false;
  bool loop = false;
  int32_t id = 0;
  int32_t pan = 0;
  bool ramping = false;
  bool muted = false;
  int32_t group = 0;
  uint32_t pauseBits = 0;
  // The last load found its file and refused it, saying why.
  bool refused = false;

 private:
  void SetRamping(bool on);
};
