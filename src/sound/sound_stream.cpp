/*
 * Plays one long sound, music or a voice, through a looping hardware-style buffer that is refilled
 * block by block while it runs. CreateBuffer ties notify events to cursor positions; StageBlock
 * decodes the next block in advance and WriteBlock copies it in when its event comes. Start and
 * Stop only set up fades, and StartDuck only sets up ducking: the regular call to Upkeep moves
 * both forward and detects the end. Base volume, duck factor and fade factor are kept apart and
 * multiplied each time the volume is applied, so one can change without disturbing the others.
 */
#include "sound/sound_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/data_warnings.h"
#include "base/frame_clock.h"
#include "base/shared_routines.h"
#include "platform/clock.h"
#include "sound/audio_sources.h"
#include "sound/notify_events.h"
#include "sound/ogg_files.h"

namespace {

constexpr int32_t kDuckSteps = 5;
// Block refilled by each notification kind, and where the notification sits.
constexpr uint32_t kNotifyOffsets[4] = {kStreamBytesPerSecond, kStreamBlockBytes + kStreamBytesPerSecond,
                                        2 * kStreamBlockBytes + kStreamBytesPerSecond, kStreamBufferBytes - 4};
// The block refilled is the one after the block being played: one second past the start of block 0
// asks for block 1, past that of block 2 for block 0. The last position, just before the end of
// the buffer, only counts a pass.
constexpr int32_t kNotifyKinds[4] = {1, 2, 0, kNotifyPass};

}  // namespace

// The high half is the numerator and the low half the denominator: 0x00010002 gives half of
// kFullVolume. A high half of 0 counts as 1, a low half of 0 means no ducking, and ratios above
// one are held at full volume.
int32_t DuckFactorOfRatio(uint32_t ratio) {
  int32_t high = static_cast<int32_t>(ratio >> 16);
  int32_t low = static_cast<int32_t>(ratio & 0xFFFF);
  if (high == 0) high = 1;
  if (low == 0) return kFullVolume;
  return std::clamp(high * kFullVolume / low, 0, kFullVolume);
}

// Maps a linear volume to hundredths of a decibel: 5000 gives 2000 x log10(0.5), or -602. Zero and
// below are handled first because they have no logarithm.
int32_t VolumeToMillibels(int32_t volume) {
  if (volume <= 0) return platform::kSilentMillibels;
  if (volume >= kFullVolume) return 0;
  float mb = 2000.0f * std::log10(static_cast<float>(volume) / 10000.0f);
  return std::max(static_cast<int32_t>(mb), platform::kSilentMillibels);
}

// True only when the device reads back the value just set; ApplyVolume uses this to know that it
// must try again.
bool SetBufferVolume(platform::AudioBuffer buffer, int32_t volume) {
  int32_t mb = VolumeToMillibels(volume);
  int32_t back = 1;
  platform::SetAudioBufferVolume(buffer, mb);
  return platform::GetAudioBufferVolume(buffer, &back) && back == mb;
}

CSoundStream::CSoundStream(int32_t channelKind) : kind(channelKind) {}

CSoundStream::~CSoundStream() { Release(); }

int CSoundStream::CreateBuffer() {
  platform::AudioBufferDesc desc;
  desc.bytes = kStreamBufferBytes;
  buffer = platform::CreateAudioBuffer(desc);
  if (buffer == 0) {
    Release();
    return 0;
  }
  platform::AudioNotify notes[5];
  for (int i = 0; i < 4; ++i) {
    platform::EventHandle e = CreateNotifyEvent(this, kNotifyKinds[i]);
    if (e == nullptr) {
      Release();
      return 0;
    }
    notifications[i] = StreamNotification{kNotifyOffsets[i], e};
    notes[i] = platform::AudioNotify{kNotifyOffsets[i], e};
  }
  // The stop event is one obtained from StopNotifyEvent, not one created for this stream like the
  // four above.
  notifications[4] = StreamNotification{platform::kAudioNotifyStop, StopNotifyEvent()};
  notes[4] = platform::AudioNotify{platform::kAudioNotifyStop, StopNotifyEvent()};
  if (!platform::SetAudioBufferNotifications(buffer, notes, 5)) {
    Release();
    return 0;
  }
  staging.assign(kStagingBytes, 0);
  // Release deletes the reader, so a stream whose buffer is created again needs a new one.
  if (oggReader == nullptr) oggReader = new COggReader;
  return 1;
}

int CSoundStream::Open(const char* name, bool looping) {
  OpenStreamSource(this, name, kind == kChannelMusic, looping);
  // A file refused has said why already.
  if (!open && name && !refused) {
    const bool music = kind == kChannelMusic;
    WarnUnusableData(music ? "music" : "voice", name,
                     music ? "has no playable BGM.ini entry, .ogg or .wav file in bgm/ or BGM.dat"
                           : "has no playable .ogg or .wav file in voice/ or voice.dat");
  }
  return open ? 1 : 0;
}

int CSoundStream::OpenList(const VoiceList& list) {
  OpenVoiceList(this, list);
  return open ? 1 : 0;
}

bool CSoundStream::StageBlock() {
  // The staging block has no size until CreateBuffer has run, so a stream without a buffer stages
  // nothing.
  if (!open || staging.size() < kStreamBlockBytes) return false;
  FillStreamBlock(this, staging.data());
  // A source refused while it was read has closed: nothing is staged.
  if (!open) {
    staged = false;
    return false;
  }
  staged = true;
  return true;
}

bool CSoundStream::WriteBlock(int32_t blockKind) {
  // Handled before the staged test, because counting a pass needs no data and must not be lost
  // when no block is ready.
  if (blockKind == kNotifyPass) {
    ++passes;
    return true;
  }
  if (!staged || blockKind < 0 || blockKind > 2) return false;
  if (!platform::WriteAudioBuffer(buffer, static_cast<uint32_t>(blockKind) * kStreamBlockBytes, staging.data(),
                                  kStreamBlockBytes)) {
    // The staged flag stays set on a failed write, so the decoded block is not lost and can be
    // written later.
    return false;
  }
  staged = false;
  return true;
}

// Acts on changes only, so that each stream adds itself to the count of ramps once and takes
// itself off once.
void CSoundStream::SetRamping(bool on) {
  if (ramping == on) return;
  ramping = on;
  CountRamp(on);
}

bool CSoundStream::Start(uint32_t fadeInMs) {
  if (!open || buffer == 0) return false;
  if (playing) Stop(0);
  if (fadeInMs != 0) {
    fadeMode = kFadeIn;
    // The factor is 0 before ApplyVolume and the play call below, so a fade-in does not begin with
    // a burst at full volume.
    fadeFactor = 0;
    fadeMs = fadeInMs;
    fadeStart = platform::TickMs();
    SetRamping(true);
  } else {
    fadeMode = kFadeNone;
    fadeFactor = kFullVolume;
  }
  platform::SetAudioBufferCursor(buffer, 0);
  ApplyVolume();
  if (!platform::PlayAudioBuffer(buffer, true)) return false;
  startTick = GetFrameTime();
  // The pass count must restart along with the cursor, since GetPositionMs adds the two together.
  passes = 0;
  pauseBits = 0;
  playing = true;
  return true;
}

void CSoundStream::Stop(uint32_t fadeOutMs) {
  if (!playing) return;
  if (fadeOutMs != 0) {
    // A second fade-out request leaves the running one alone; restarting it would jump back to
    // full volume. Stop(0) still cuts it short.
    if (fadeMode == kFadeOut) return;
    fadeMode = kFadeOut;
    fadeMs = fadeOutMs;
    fadeStart = platform::TickMs();
    fadeFactor = kFullVolume;
    SetRamping(true);
    return;
  }
  platform::StopAudioBuffer(buffer);
  platform::SetAudioBufferCursor(buffer, 0);
  // Rewinding the source and resetting the events lets a later Start begin from the top without
  // signals from this run.
  RewindSource();
  ResetNotifyEvents(this);
  playing = false;
  SetRamping(false);
}

// With a base of 8000 and both factors at half of kFullVolume the result is 2000.
int32_t CSoundStream::ComputeVolume() const {
  int32_t v = baseVolume;
  if (duckFactor != kFullVolume) v = MulDiv(v, duckFactor, kFullVolume);
  if (fadeFactor != kFullVolume) v = MulDiv(v, fadeFactor, kFullVolume);
  return v;
}

void CSoundStream::ApplyVolume() {
  // Recorded even while muted, although the device is left alone; SetMute(false) comes back here
  // to apply the current value.
  effectiveVolume = ComputeVolume();
  if (muted || buffer == 0) return;
  volumePending = !SetBufferVolume(buffer, effectiveVolume);
}

void CSoundStream::SetBaseVolume(int32_t v) {
  if (v == baseVolume) return;
  baseVolume = v;
  ApplyVolume();
}

// From rest this begins a ramp that Upkeep carries out. During a ramp down only the target moves,
// and once ducked the new factor applies at once. A ramp back up is turned round from the factor
// it has reached.
void CSoundStream::StartDuck(uint32_t ratio) {
  int32_t factor = DuckFactorOfRatio(ratio);
  switch (duckState) {
    case kDuckNone:
      if (factor != duckFactor) {
        duckFrom = duckFactor;
        duckTarget = factor;
        duckStep = 0;
        duckState = kDucking;
        SetRamping(true);
      }
      break;
    case kDucking: duckTarget = factor; break;
    case kDucked:
      duckFactor = factor;
      ApplyVolume();
      break;
    case kDuckRestoring:
      duckTarget = factor;
      duckFrom = duckFactor;
      if (duckTarget == duckFrom) {
        duckState = kDucked;
        duckFactor = factor;
        SetRamping(false);
        ApplyVolume();
      } else {
        duckState = kDucking;
      }
      break;
  }
}

// Adjusts ducking that is already under way but never begins it: in the undented state, kDuckNone,
// the ratio is ignored.
void CSoundStream::ChangeDuckRatio(uint32_t ratio) {
  int32_t factor = DuckFactorOfRatio(ratio);
  switch (duckState) {
    case kDucking: duckTarget = factor; break;
    case kDucked:
      if (factor != duckFactor) {
        duckFactor = factor;
        ApplyVolume();
      }
      break;
    case kDuckRestoring: duckFrom = factor; break;
    default: break;
  }
}

// Mode 0 flips the user's bit and ignores on; other modes set or clear the system's bit. The
// buffer runs only with both clear, so a system pause that comes and goes leaves a user's pause in
// force. Start clears both bits.
void CSoundStream::SetPause(int32_t mode, bool on) {
  uint32_t before = pauseBits;
  if (mode == 0) {
    pauseBits ^= kPauseUser;
  } else {
    pauseBits = on ? (pauseBits | kPauseSystem) : (pauseBits & ~kPauseSystem);
  }
  if (!playing) return;
  if (before != 0 && pauseBits == 0) {
    // Upkeep does nothing while paused, so volume changes still pending are applied here before
    // sound is heard again.
    ApplyVolume();
    platform::PlayAudioBuffer(buffer, true);
  } else if (before == 0 && pauseBits != 0) {
    platform::StopAudioBuffer(buffer);
  }
}

void CSoundStream::SetPan(int32_t value) {
  if (value == pan) return;
  pan = value;
  platform::SetAudioBufferPan(buffer, pan);
}

void CSoundStream::SetMute(bool on) {
  muted = on;
  if (on) {
    platform::SetAudioBufferVolume(buffer, platform::kSilentMillibels);
  } else {
    ApplyVolume();
  }
}

// In 64 bits: a stream of more than 24 s would overflow 32.
uint32_t CSoundStream::GetPositionMs() const {
  uint32_t cursor = 0;
  if (!platform::GetAudioBufferCursor(buffer, &cursor)) return 0;
  uint64_t bytes = static_cast<uint64_t>(passes) * kStreamBufferBytes + cursor;
  return static_cast<uint32_t>(bytes * 1000 / kStreamBytesPerSecond);
}

// Ramps in five calls, not by the clock: from 10000 to 5000 the factor goes 9000, 8000, 7000,
// 6000, 5000. The last step takes the target itself, so no rounding error remains.
void CSoundStream::StepDuck() {
  ++duckStep;
  if (duckStep < kDuckSteps) {
    duckFactor = duckFrom + (duckTarget - duckFrom) * duckStep / kDuckSteps;
    return;
  }
  duckFactor = duckTarget;
  duckState = duckState == kDucking ? kDucked : kDuckNone;
  SetRamping(false);
}

void CSoundStream::Upkeep(bool voicePlaying) {
  if (!playing || pauseBits != 0) return;
  if (!loop) {
    uint32_t now = GetFrameTime();
    // The clock is only a cheap first test; the buffer's position decides. With a length of 10000
    // and a position of 9800, startTick is moved to 9800 ms ago, so the next check comes after a
    // further 200 ms.
    if (now - startTick > length) {
      uint32_t position = GetPositionMs();
      if (position >= length) {
        Stop(0);
        return;
      }
      startTick = now - position;
    }
  }
  bool changed = false;
  switch (duckState) {
    case kDucking:
      if (voicePlaying) {
        StepDuck();
      } else {
        // The voice ended before the ramp did, so the way back starts from the factor reached. The
        // ramp is already counted, unlike in the kDucked case below, which has to switch it on.
        duckFrom = duckFactor;
        duckTarget = kFullVolume;
        duckStep = 0;
        duckState = kDuckRestoring;
      }
      changed = true;
      break;
    case kDucked:
      if (!voicePlaying) {
        duckFrom = duckFactor;
        duckTarget = kFullVolume;
        duckStep = 0;
        duckState = kDuckRestoring;
        SetRamping(true);
      }
      break;
    case kDuckRestoring:
      StepDuck();
      changed = true;
      break;
    default: break;
  }
  if (fadeMode != kFadeNone) {
    uint32_t elapsed = platform::TickMs() - fadeStart;
    if (fadeMode == kFadeIn) {
      if (elapsed >= fadeMs) {
        fadeMode = kFadeNone;
        fadeFactor = kFullVolume;
        SetRamping(false);
      } else {
        // The product is taken in 64 bits because a long fade could overflow 32. After 500 of 2000
        // ms a fade-in stands at a quarter and a fade-out at three quarters. fadeMs is not 0 here,
        // as elapsed is below it.
        fadeFactor = static_cast<int32_t>(static_cast<uint64_t>(kFullVolume) * elapsed / fadeMs);
      }
    } else if (elapsed >= fadeMs) {
      // The real stop after a fade-out happens here; the early return skips ApplyVolume, as there
      // is nothing left to hear.
      Stop(0);
      fadeMode = kFadeNone;
      fadeFactor = 0;
      return;
    } else {
      fadeFactor = kFullVolume - static_cast<int32_t>(static_cast<uint64_t>(kFullVolume) * elapsed / fadeMs);
    }
    changed = true;
  }
  if (changed || volumePending) ApplyVolume();
}

// The neighbours and the head are joined up before this stream's own links are cleared, since both
// need them. With the links null, a second call changes no neighbour.
void CSoundStream::Unlink(CSoundStream** head) {
  if (previous != nullptr) previous->next = next;
  if (next != nullptr) next->previous = previous;
  if (head != nullptr && *head == this) *head = next;
  next = nullptr;
  previous = nullptr;
}

// Also runs from the destructor and from a CreateBuffer that failed halfway, so each part must
// cope with not having been set up. Handles and pointers are cleared as they go, which lets it be
// called again.
void CSoundStream::Release() {
  if (buffer != 0) {
    platform::StopAudioBuffer(buffer);
    platform::ReleaseAudioBuffer(buffer);
    buffer = 0;
  }
  if (playing) playing = false;
  SetRamping(false);
  CloseNotifyEvents(this);
  for (StreamNotification& n : notifications) n = StreamNotification{};
  CloseSource();
  delete oggReader;
  oggReader = nullptr;
  delete oggListReader;
  oggListReader = nullptr;
  staging.clear();
  staged = false;
}
