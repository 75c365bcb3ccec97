// The sound device as the sound thread sees it: a mixer of secondary buffers
// (PCM, 8 or 16 bits, mono or stereo, any rate) with volume in hundredths of a
// decibel, pan, frequency, a play cursor and position notifications, mixed
// into one 44.1 kHz 16-bit stereo output. The output is the audio device; with
// no device a null output consumes the mix in real time, and tests choose an
// output that mixes only when they pull frames.
#pragma once

#include <cstdint>

#include "platform/threads.h"

namespace platform {

inline constexpr uint32_t kMixerRate = 44100;
inline constexpr int kMaxAudioBuffers = 256;
inline constexpr int32_t kSilentMillibels = -10000;
// A notification at this offset fires when the buffer stops.
inline constexpr uint32_t kAudioNotifyStop = 0xFFFFFFFFu;

struct AudioBufferDesc {
  int32_t channels = 2;  // 1 or 2
  int32_t bits = 16;     // 8 (unsigned) or 16 (signed, little-endian)
  uint32_t rate = kMixerRate;
  uint32_t bytes = 0;  // a whole number of frames, at least one
};

// 0 means no buffer.
using AudioBuffer = int32_t;

struct AudioNotify {
  uint32_t offset = 0;  // byte offset the play cursor reaches, or kAudioNotifyStop
  EventHandle event = nullptr;
};

// Null on a bad description or when the table is full. The data starts silent.
AudioBuffer CreateAudioBuffer(const AudioBufferDesc& desc);
void ReleaseAudioBuffer(AudioBuffer buffer);
// Copies n bytes from offset on, wrapping at the end of the buffer; 0 when
// the buffer is unknown or n exceeds its size.
int WriteAudioBuffer(AudioBuffer buffer, uint32_t offset, const void* data, uint32_t n);
uint32_t GetAudioBufferSize(AudioBuffer buffer);
// Plays from the cursor; a buffer that does not loop stops at its end (cursor
// left there). 0 for an unknown buffer.
int PlayAudioBuffer(AudioBuffer buffer, bool looping);
// Stops and keeps the cursor; the stop notification fires when it played.
int StopAudioBuffer(AudioBuffer buffer);
int IsAudioBufferPlaying(AudioBuffer buffer);
// The cursor as a byte offset, frame aligned.
int SetAudioBufferCursor(AudioBuffer buffer, uint32_t offset);
int GetAudioBufferCursor(AudioBuffer buffer, uint32_t* offset);
// The cursor and the clock time (TickMs) of the mix that last moved it:
// what a player timing pictures by the sound played needs.
int GetAudioBufferCursorTime(AudioBuffer buffer, uint32_t* offset, uint32_t* mixedAtMs);
// Attenuation, kSilentMillibels..0 (clamped).
int SetAudioBufferVolume(AudioBuffer buffer, int32_t millibels);
int GetAudioBufferVolume(AudioBuffer buffer, int32_t* millibels);
// -10000 (left only) .. 10000 (right only): the other side is attenuated.
int SetAudioBufferPan(AudioBuffer buffer, int32_t pan);
int GetAudioBufferPan(AudioBuffer buffer, int32_t* pan);
// Playback rate in Hz (100..200000); 0 restores the buffer's own rate.
int SetAudioBufferFrequency(AudioBuffer buffer, uint32_t hz);
// Replaces the buffer's notifications (at most 16); an offset past the end
// is refused.
int SetAudioBufferNotifications(AudioBuffer buffer, const AudioNotify* notes, int count);

// Which output the next OpenAudioOutput opens.
enum class AudioOutputChoice {
  kDevice,   // the audio device, or the null output when there is none
  kNull,     // consumes in real time, plays nothing
  kManual,   // mixes only in PullAudioOutput
  kFailing,  // refuses to open (a machine whose sound cannot start)
};
void ChooseAudioOutput(AudioOutputChoice choice);
AudioOutputChoice ChosenAudioOutput();

// Opens the chosen output; 1 on success. Opening again reopens.
int OpenAudioOutput();
// Stops the output; buffers stay.
void CloseAudioOutput();
// 1 while an output is open; *deviceOpen tells whether it is the real device.
int IsAudioOutputOpen(bool* deviceOpen = nullptr);
// The kind of output the last successful open started (a device choice
// without a device starts the null output).
AudioOutputChoice OpenedAudioOutput();
// Manual output: mixes frames stereo frames into out (2 x frames samples),
// advancing every playing buffer and firing its notifications; 0 when the
// manual output is not the open one.
int PullAudioOutput(int16_t* out, uint32_t frames);

// Called by the thread that opened the output as it ends: frees what the
// audio library kept for that thread.
void EndAudioThread();

// Mixes without an output (the benchmark of the mixing itself).
void MixAudioFrames(int16_t* out, uint32_t frames);

// Closes the output, releases every buffer and goes back to the device choice.
void ResetAudioMixer();

}  // namespace platform
