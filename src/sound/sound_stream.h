// One streaming channel (music A and B, each voice): a 9-second buffer of
// three 3-second blocks refilled from its source one block ahead, with its
// volume made of a base volume, a duck factor and a fade factor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/game_files.h"
#include "platform/audio_mixer.h"
#include "platform/threads.h"
#include "platform/wav_stream_decoder.h"
#include "system_data/settings.h"

inline constexpr uint32_t kStreamBlockBytes = 529200;
inline constexpr uint32_t kStreamBufferBytes = 3 * kStreamBlockBytes;
inline constexpr uint32_t kStagingBytes = 530224;
inline constexpr uint32_t kStreamBytesPerSecond = 176400;
inline constexpr int32_t kAnonymousVoiceId = 0x7fffffff;

enum SourceKind : int32_t { kSourceNone = 0, kSourceWav = 1, kSourceOgg = 2, kSourceOggList = 4 };
enum DuckState : int32_t { kDuckNone = 0, kDucking = 1, kDucked = 2, kDuckRestoring = 3 };
enum FadeMode : int32_t { kFadeNone = 0, kFadeIn = 1, kFadeOut = 2 };
enum ChannelKind : int32_t { kChannelMusic = 0, kChannelVoice = 1 };
inline constexpr uint32_t kPauseUser = 1;
inline constexpr uint32_t kPauseSystem = 2;

class COggReader;
class COggListReader;

struct StreamNotification {
  uint32_t offset = 0;
  platform::EventHandle event = nullptr;
};

// A voice list as requests carry it: a count and that many name pointers.
struct VoiceList {
  int32_t count;
  const char* const* names;
};

class CSoundStream {
 public:
  explicit CSoundStream(int32_t channelKind);
  ~CSoundStream();
  CSoundStream(const CSoundStream&) = delete;
  CSoundStream& operator=(const CSoundStream&) = delete;

  int CreateBuffer();
  int Open(const char* name, bool looping);
  int OpenList(const VoiceList& list);
  bool StageBlock();
  bool WriteBlock(int32_t blockKind);
  bool Start(uint32_t fadeInMs);
  void Stop(uint32_t fadeOutMs);
  void SetBaseVolume(int32_t v);
  void StartDuck(uint32_t ratio);
  void ChangeDuckRatio(uint32_t ratio);
  void SetPause(int32_t mode, bool on);
  void SetPan(int32_t value);
  void SetMute(bool on);
  uint32_t GetPositionMs() const;
  void Upkeep(bool voicePlaying);
  void Unlink(CSoundStream** head);
  void Release();
  void RewindSource();
  void CloseSource();
  // Base, duck and fade combined, 0..10000.
  int32_t ComputeVolume() const;
  void ApplyVolume();

  // Source (filled by the audio sources).
  bool open = false;
  bool mono = false;
  bool loop = false;
  bool muLaw = false;
  GameFile* file = nullptr;
  // A WAV kind that does not stream as it is is decoded to 16-bit PCM as it
  // plays, from the file's data chunk; offsets into that sound start at
  // decodedBase, so the source fields keep meaning file-like offsets. The
  // decoder is made at the first read and freed when the channel stops.
  bool decoded = false;
  platform::WavPayloadFormat decodedFormat;
  uint32_t payloadStart = 0;  // file offset of the data chunk's contents
  uint32_t payloadBytes = 0;
  uint32_t decodedBase = 0;
  uint32_t decodedAt = 0;
  uint32_t decodedFrameBytes = 0;
  std::unique_ptr<platform::WavStreamDecoder> decoder;
  // The file the source was opened from, for the lines that refuse it.
  std::string sourcePath;
  // The decoder failed during a read: the source closes after the block.
  bool sourceFailed = false;
  // The line that says where the data is damaged has been printed.
  bool damageSaid = false;
  // The last open found its file and refused it as unusable; the music
  // that plays keeps playing.
  bool refused = false;
  uint32_t dataSize = 0;
  uint32_t dataStart = 0;
  uint32_t remaining = 0;
  uint32_t rate = 0;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint32_t length = 0;
  int32_t sourceKind = kSourceNone;
  COggReader* oggReader = nullptr;
  COggListReader* oggListReader = nullptr;
  // Output.
  platform::AudioBuffer buffer = 0;
  StreamNotification notifications[5];
  uint32_t startTick = 0;
  int32_t baseVolume = kFullVolume;
  int32_t duckFactor = kFullVolume;
  int32_t duckTarget = kFullVolume;
  int32_t duckFrom = kFullVolume;
  int32_t duckStep = 0;
  int32_t duckState = kDuckNone;
  int32_t fadeFactor = kFullVolume;
  uint32_t fadeMs = 0;
  uint32_t fadeStart = 0;
  int32_t fadeMode = kFadeNone;
  int32_t kind = kChannelMusic;
  uint32_t passes = 0;
  std::vector<uint8_t> staging;
  bool playing = false;
  uint32_t pauseBits = 0;
  int32_t pan = 0;
  bool ramping = false;
  bool volumePending = false;
  int32_t effectiveVolume = kFullVolume;
  bool staged = false;
  bool muted = false;
  CSoundStream* next = nullptr;
  CSoundStream* previous = nullptr;
  int32_t voiceId = 0;
  // Source bytes of one block before they become the stream format.
  std::vector<uint8_t> sourceBlock;

 private:
  void SetRamping(bool on);
  void StepDuck();
};

// Duck factor of a ratio word: high 16 bits (1 when 0) x 10000 / low 16 bits,
// within 0..10000; a zero denominator does not duck.
int32_t DuckFactorOfRatio(uint32_t ratio);
// 0..10000 to hundredths of a decibel, in single precision as the device expects.
int32_t VolumeToMillibels(int32_t volume);
// Sets the attenuation of a linear volume; true when the value read back matches.
bool SetBufferVolume(platform::AudioBuffer buffer, int32_t volume);
