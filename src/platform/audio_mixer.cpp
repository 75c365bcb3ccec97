/*
 * Mixes up to 256 PCM buffers into 44.1 kHz stereo and hands the result to an SDL device, a timed
 * null thread or a caller that pulls frames. Each of these paths ends in MixAndFire, which holds
 * the mixer lock while MixLocked sums the playing buffers and clamps the result, then sets the
 * collected events once the lock is free. The public buffer calls look up a handle under that same
 * lock, so their changes fall between two mixes. Outputs are started and stopped without the lock,
 * because their threads need it to finish the mix they are in.
 */
#include "platform/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace platform {

namespace {

constexpr int kMaxNotes = 16;
constexpr uint32_t kChunkFrames = 512;
// 1.0 in 16.16 fixed point: a product with a gain is shifted right by 16 to get back to sample
// scale.
constexpr int32_t kUnityGain = 65536;

// Sound bytes from calloc: a large block comes as fresh zero pages, so a
// silent buffer costs neither a pass over it nor resident memory until it
// is written.
class SampleBytes {
 public:
  SampleBytes() = default;
  // A failed calloc leaves size() at 0, which is how CreateAudioBuffer notices it. A fill of 0
  // skips the memset, so the fresh pages stay untouched.
  SampleBytes(size_t n, uint8_t fill) : bytes_(static_cast<uint8_t*>(std::calloc(n, 1))), size_(bytes_ ? n : 0) {
    if (bytes_ && fill) std::memset(bytes_.get(), fill, n);
  }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  void swap(SampleBytes& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
  }

 private:
  // Memory from calloc has to go back through free; the default deleter of unique_ptr would use
  // delete.
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, Free> bytes_;
  size_t size_ = 0;
};

// One slot of the mixer's table. Its fields are read and written with MixerState::lock held, by
// the public calls as well as by the mix.
struct MixBuffer {
  bool used = false;
  // Survives release and reset of the slot, so that the next handle made for it differs from the
  // previous one.
  uint32_t generation = 0;
  int32_t channels = 2;
  int32_t bits = 16;
  uint32_t rate = kMixerRate;
  uint32_t blockAlign = 4;
  uint32_t frames = 0;
  SampleBytes data;
  bool playing = false;
  bool looping = false;
  uint64_t position = 0;   // frame index in the high 32 bits, fraction below
  uint32_t mixedAtMs = 0;  // clock time of the mix that last moved the cursor
  uint32_t frequency = kMixerRate;
  int32_t volume = 0;
  int32_t pan = 0;
  // Derived from volume and pan by UpdateGains, which must run after either changes; the mix reads
  // only these two and so needs no pow per sample.
  int32_t gainLeft = kUnityGain;
  int32_t gainRight = kUnityGain;
  AudioNotify notes[kMaxNotes];
  int noteCount = 0;
};

// 256 buffers make 4 words. The division has to come out even, or the last slots would have no
// word for their bit.
constexpr int kPlayingWords = kMaxAudioBuffers / 64;

struct MixerState {
  // Guards the buffers, playingSet and the output choice. It is not recursive: code that holds it
  // must not call a function that takes it, such as ChosenAudioOutput or MixAndFire.
  std::mutex lock;
  MixBuffer buffers[kMaxAudioBuffers];
  // One bit a playing buffer: the mix walks these, not every slot, since a
  // game has a few of its 256 buffers playing at most and each mix starts
  // on cold caches.
  uint64_t playingSet[kPlayingWords] = {};
  AudioOutputChoice choice = AudioOutputChoice::kDevice;
  AudioOutputChoice open = AudioOutputChoice::kFailing;  // kFailing: none open
  bool isOpen = false;
  bool deviceOpen = false;
  // Set only when OpenDevice itself started SDL audio, so that StopOutput does not shut down a
  // subsystem that someone else had running.
  bool sdlAudioInited = false;
  // Unlike open, this keeps its value when the output closes.
  AudioOutputChoice lastOpened = AudioOutputChoice::kFailing;
  SDL_AudioDeviceID device = 0;
  // Null output.
  std::thread nullThread;
  // Guards nullStop alone. Being separate from lock, it lets the null thread mix without blocking
  // a request to stop.
  std::mutex nullLock;
  std::condition_variable nullWake;
  bool nullStop = false;
};

// The first call creates the state, and function-local statics make that thread-safe. Since it is
// not destroyed at exit, a null thread still running then does not meet a joinable std::thread
// destructor, which would terminate the program.
MixerState& Mixer() {
  static MixerState* state = new MixerState;  // lives as long as the process, like the device
  return *state;
}

// Turns hundredths of a decibel into a 16.16 factor, 10^(millibels / 2000). For example -2000 (-20
// dB) gives 0.1 x 65536, rounded to 6554. The floor of the range is cut to true silence, and
// positive values never amplify.
int32_t GainOf(int32_t millibels) {
  if (millibels <= kSilentMillibels) return 0;
  if (millibels >= 0) return kUnityGain;
  return static_cast<int32_t>(std::lround(kUnityGain * std::pow(10.0, millibels / 2000.0)));
}

// Pan only attenuates the side it moves away from: pan 2000 leaves the right at full gain and
// gives the left GainOf(-2000) = 6554, further scaled by the volume. The products are 64-bit
// because unity times unity is 2^32.
void UpdateGains(MixBuffer& b) {
  int32_t volume = GainOf(b.volume);
  int32_t left = b.pan > 0 ? GainOf(-b.pan) : kUnityGain;
  int32_t right = b.pan < 0 ? GainOf(b.pan) : kUnityGain;
  b.gainLeft = static_cast<int32_t>((static_cast<int64_t>(volume) * left) >> 16);
  b.gainRight = static_cast<int32_t>((static_cast<int64_t>(volume) * right) >> 16);
}

// Handles carry the slot and a generation, so a released handle stays dead.
MixBuffer* Find(AudioBuffer handle) {
  if (handle <= 0) return nullptr;
  // The low 10 bits hold the slot plus one, the rest the generation. Handle 2052 is 2 x 1024 + 4:
  // slot 3, generation 2. A low part of 0 gives index -1 and is refused below.
  int index = (handle & 0x3FF) - 1;
  uint32_t generation = static_cast<uint32_t>(handle) >> 10;
  if (index < 0 || index >= kMaxAudioBuffers) return nullptr;
  MixBuffer& b = Mixer().buffers[index];
  if (!b.used || b.generation != generation) return nullptr;
  return &b;
}

// Changes the flag and its bit in playingSet together; setting b.playing alone would leave the mix
// walking a stopped buffer or missing a started one. Slot 70, for example, is bit 6 of word 1. The
// caller holds the lock.
void SetPlaying(MixerState& m, MixBuffer& b, bool on) {
  b.playing = on;
  const size_t index = static_cast<size_t>(&b - m.buffers);
  const uint64_t bit = 1ull << (index % 64);
  if (on) {
    m.playingSet[index / 64] |= bit;
  } else {
    m.playingSet[index / 64] &= ~bit;
  }
}

// Calls fn for each playing buffer in slot order.
template <typename Fn>
void ForPlaying(MixerState& m, Fn fn) {
  for (int w = 0; w < kPlayingWords; ++w) {
    // Works on a copy of the word, so fn may clear the bit of the buffer it is given. bits & (bits
    // - 1) drops the lowest set bit: 1010 visits slot 1, becomes 1000, then visits slot 3.
    for (uint64_t bits = m.playingSet[w]; bits != 0; bits &= bits - 1) {
      fn(m.buffers[w * 64 + std::countr_zero(bits)]);
    }
  }
}

// Reads one frame as 16-bit scale samples; frame must be below b.frames. Unsigned 8-bit data is
// centred on 128, so 128 becomes 0, 0 becomes -32768 and 255 becomes 32512. Mono goes to both
// sides.
inline void FrameAt(const MixBuffer& b, uint32_t frame, int32_t* left, int32_t* right) {
  const uint8_t* p = b.data.data() + static_cast<size_t>(frame) * b.blockAlign;
  if (b.bits == 16) {
    *left = static_cast<int16_t>(p[0] | (p[1] << 8));
    *right = b.channels == 2 ? static_cast<int16_t>(p[2] | (p[3] << 8)) : *left;
  } else {
    *left = (static_cast<int32_t>(p[0]) - 128) * 256;
    *right = b.channels == 2 ? (static_cast<int32_t>(p[1]) - 128) * 256 : *left;
  }
}

void CollectNotes(const MixBuffer& b, uint32_t startFrame, uint64_t advanced, std::vector<EventHandle>* fired) {
  for (int i = 0; i < b.noteCount; ++i) {
    const AudioNotify& n = b.notes[i];
    if (n.offset == kAudioNotifyStop || n.event == nullptr) continue;
    uint32_t noteFrame = n.offset / b.blockAlign;
    // Distance from the start frame forward to the note, going round the end. With 1000 frames, a
    // start at 990 and 20 frames advanced, a note at frame 5 is 15 away and fires; one at frame 10
    // is 20 away and waits for the next call. A note on the start frame itself has distance 0 and
    // fires.
    uint64_t distance = (static_cast<uint64_t>(noteFrame) + b.frames - startFrame) % b.frames;
    if (distance < advanced) fired->push_back(n.event);
  }
}

// Only gathers the events: the caller holds the lock, and they are set by Fire after it is
// released.
void CollectStop(const MixBuffer& b, std::vector<EventHandle>* fired) {
  for (int i = 0; i < b.noteCount; ++i) {
    if (b.notes[i].offset == kAudioNotifyStop && b.notes[i].event != nullptr) fired->push_back(b.notes[i].event);
  }
}

// gain is 0..kUnityGain: below unity the product of a 16-bit sample fits 32
// bits, so no sample needs a 64-bit multiply.
inline int32_t Scaled(int32_t sample, int32_t gain) { return gain >= kUnityGain ? sample : (sample * gain) >> 16; }

// Frames played at the mixer's own rate from a whole frame on: no step
// between samples, so each frame is added as it stands.
void MixRun(const MixBuffer& b, uint32_t frame, uint32_t run, int32_t* acc) {
  // The caller keeps frame + run within b.frames; there is no wrap in here.
  const uint8_t* p = b.data.data() + static_cast<size_t>(frame) * b.blockAlign;
  if (b.bits == 16 && b.channels == 2 && b.gainLeft == kUnityGain && b.gainRight == kUnityGain) {
    // Music at full volume, the usual case: both sides added as one run,
    // loaded whole where the host's order is the samples' own.
    const size_t samples = 2 * static_cast<size_t>(run);
    if constexpr (std::endian::native == std::endian::little) {
      for (size_t k = 0; k < samples; ++k) {
        int16_t v;
        // memcpy reads the two bytes as one int16_t without a pointer cast that would break the
        // aliasing rules.
        std::memcpy(&v, p + 2 * k, sizeof v);
        acc[k] += v;
      }
    } else {
      for (size_t k = 0; k < samples; ++k) acc[k] += static_cast<int16_t>(p[2 * k] | (p[2 * k + 1] << 8));
    }
    return;
  }
  if (b.bits == 16 && b.channels == 2) {
    for (uint32_t k = 0; k < run; ++k, p += 4) {
      acc[2 * k] += Scaled(static_cast<int16_t>(p[0] | (p[1] << 8)), b.gainLeft);
      acc[2 * k + 1] += Scaled(static_cast<int16_t>(p[2] | (p[3] << 8)), b.gainRight);
    }
    return;
  }
  // Mono and 8-bit data take the general path through FrameAt.
  for (uint32_t k = 0; k < run; ++k) {
    int32_t l, r;
    FrameAt(b, frame + k, &l, &r);
    acc[2 * k] += Scaled(l, b.gainLeft);
    acc[2 * k + 1] += Scaled(r, b.gainRight);
  }
}

// Adds frames of one buffer into acc (stereo pairs), moving its cursor.
void MixOne(MixBuffer& b, int32_t* acc, uint32_t frames, std::vector<EventHandle>* fired) {
  constexpr uint64_t kOwnRateStep = 1ull << 32;
  // Source frames per output frame in 32.32 fixed point, the same form as position. A 22050 Hz
  // buffer gives 0x80000000, half a frame per step.
  const uint64_t step = (static_cast<uint64_t>(b.frequency) << 32) / kMixerRate;
  const uint64_t end = static_cast<uint64_t>(b.frames) << 32;
  const uint32_t startFrame = static_cast<uint32_t>(b.position >> 32);
  uint64_t advanced = 0;
  uint32_t i = 0;
  for (; i < frames; ++i) {
    // The end is tested before a frame is read, not after. A buffer whose last frame is also the
    // last one asked for therefore still counts as playing until the next call, which stops it and
    // collects its stop events.
    if (b.position >= end) {
      if (!b.looping) {
        b.playing = false;
        b.position = end - (1ull << 32);  // the cursor rests on the last frame
        CollectStop(b, fired);
        // The rest of acc is left as it is, so this buffer adds silence from here on.
        break;
      }
      // A step may pass the whole of a short buffer more than once.
      b.position %= end;
    }
    uint32_t frame = static_cast<uint32_t>(b.position >> 32);
    uint32_t frac = static_cast<uint32_t>(b.position);
    // The fast path needs a fraction of 0 too: after a change of frequency the cursor may sit
    // between two frames, and then even the mixer's own rate has to interpolate.
    if (step == kOwnRateStep && frac == 0) {
      // Up to the buffer's end in one go; the loop then wraps or stops it.
      const uint32_t run = std::min(frames - i, b.frames - frame);
      MixRun(b, frame, run, acc + 2 * i);
      b.position += static_cast<uint64_t>(run) << 32;
      advanced += run;
      // The loop's own ++i counts the last frame of the run.
      i += run - 1;
      continue;
    }
    int32_t l, r;
    FrameAt(b, frame, &l, &r);
    if (frac != 0) {
      uint32_t next = frame + 1;
      // The neighbour of the last frame is frame 0 in a loop, so the seam is interpolated as well;
      // otherwise the last frame is repeated instead of reading past the data.
      if (next >= b.frames) next = b.looping ? 0 : frame;
      int32_t l1, r1;
      FrameAt(b, next, &l1, &r1);
      // Linear interpolation with the top 16 bits of the fraction. Halfway between 1000 and 2000,
      // f is 32768 and l becomes 1500. It is 64-bit because two samples may differ by 65535, and
      // that times f overflows 32 bits.
      int64_t f = frac >> 16;
      l += static_cast<int32_t>(((l1 - l) * f) >> 16);
      r += static_cast<int32_t>(((r1 - r) * f) >> 16);
    }
    acc[2 * i] += Scaled(l, b.gainLeft);
    acc[2 * i + 1] += Scaled(r, b.gainRight);
    uint64_t before = b.position >> 32;
    b.position += step;
    // Counts whole frames crossed, not steps: at half rate, starting on a whole frame, the steps
    // add 0, 1, 0, 1 and so on.
    advanced += (b.position >> 32) - before;
  }
  if (advanced > 0) CollectNotes(b, startFrame, std::min<uint64_t>(advanced, b.frames), fired);
}

void MixLocked(int16_t* out, uint32_t frames, std::vector<EventHandle>* fired) {
  MixerState& m = Mixer();
  const uint32_t now = TickMs();
  // One clock reading serves the whole mix, so buffers mixed together carry the same time even
  // when the request spans several chunks.
  ForPlaying(m, [now](MixBuffer& b) { b.mixedAtMs = now; });
  // 32 bits leave ample room: 256 buffers at full scale add up to 2^23 at most, so clamping can
  // wait until the sum is complete.
  int32_t acc[kChunkFrames * 2];
  while (frames > 0) {
    uint32_t n = std::min(frames, kChunkFrames);
    std::memset(acc, 0, sizeof(int32_t) * n * 2);
    ForPlaying(m, [&](MixBuffer& b) {
      if (b.playing) MixOne(b, acc, n, fired);
      // MixOne only clears the flag when a buffer ends; this brings the bit in playingSet into
      // line with it.
      if (!b.playing) SetPlaying(m, b, false);
    });
    // Saturates instead of wrapping: two samples of 30000 add up to 60000 and come out as 32767.
    for (uint32_t i = 0; i < n * 2; ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
    out += n * 2;
    frames -= n;
  }
}

void Fire(const std::vector<EventHandle>& fired) {
  for (EventHandle e : fired) SetAutoEvent(e);
}

void MixAndFire(int16_t* out, uint32_t frames) {
  std::vector<EventHandle> fired;
  {
    std::lock_guard<std::mutex> guard(Mixer().lock);
    MixLocked(out, frames, &fired);
  }
  // Done after the guard's scope has closed, so a thread woken by an event can call the mixer
  // without running into a lock held here.
  Fire(fired);
}

void SdlCallback(void*, Uint8* stream, int len) {
  // len is in bytes, and a stereo 16-bit frame takes 4: a buffer of 1024 frames arrives as 4096
  // bytes.
  MixAndFire(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
}

// Consumes the mix at the real rate, so that buffers move on and their
// notifications come as with a device.
void NullOutputLoop() {
  MixerState& m = Mixer();
  std::vector<int16_t> scratch(kChunkFrames * 2 * 8);
  auto start = std::chrono::steady_clock::now();
  uint64_t consumed = 0;
  std::unique_lock<std::mutex> lock(m.nullLock);
  while (!m.nullStop) {
    // An early or spurious wake-up does no harm, since the amount to mix comes from the clock and
    // not from the number of wake-ups.
    m.nullWake.wait_for(lock, std::chrono::milliseconds(10));
    if (m.nullStop) break;
    lock.unlock();
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    // Measured from the start of the loop, so rounding does not add up and a late wake-up is
    // caught in full. After 10 ms 441 frames are due.
    uint64_t due = static_cast<uint64_t>(elapsed.count()) * kMixerRate / 1000000;
    while (consumed < due) {
      uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(due - consumed, kChunkFrames * 8));
      MixAndFire(scratch.data(), n);
      consumed += n;
    }
    lock.lock();
  }
}

bool OpenDevice(MixerState& m) {
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    m.sdlAudioInited = true;
  }
  SDL_AudioSpec want{};
  SDL_AudioSpec have{};
  want.freq = static_cast<int>(kMixerRate);
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  // SDL's thread wakes once a buffer, and a wake-up costs more than the mix.
  // The dummy driver plays to no one, so its buffer may be long: 186 ms, an
  // eighth of the wake-ups, still well inside the second of margin a
  // streaming block is refilled with.
  const char* driver = SDL_GetCurrentAudioDriver();
  const bool silentDriver = driver != nullptr && std::strcmp(driver, "dummy") == 0;
  want.samples = silentDriver ? 8192 : 1024;
  want.callback = &SdlCallback;
  // With no format changes allowed, SDL converts to whatever the device takes, and the callback
  // can rely on 16-bit stereo at kMixerRate.
  m.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (m.device == 0) return false;
  // SDL opens a device paused; the callback is not called until this line.
  SDL_PauseAudioDevice(m.device, 0);
  return true;
}

// The previous null thread must have been joined, since assigning to a joinable std::thread
// terminates the program. OpenAudioOutput sees to that by closing first.
void StartNull(MixerState& m) {
  {
    std::lock_guard<std::mutex> guard(m.nullLock);
    m.nullStop = false;
  }
  m.nullThread = std::thread(&NullOutputLoop);
}

// Must not be called with m.lock held. Closing the device waits for a running callback and join
// waits for the null loop, and both may be waiting for that lock inside MixAndFire. It does
// nothing harmful when no output is open.
void StopOutput(MixerState& m) {
  if (m.device != 0) {
    SDL_CloseAudioDevice(m.device);
    m.device = 0;
  }
  // The next open looks for a device again, as a new start would.
  if (m.sdlAudioInited) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m.sdlAudioInited = false;
  }
  if (m.nullThread.joinable()) {
    {
      std::lock_guard<std::mutex> guard(m.nullLock);
      // Set under nullLock so that the request is not lost: the loop is either waiting and gets
      // the notify, or mixing and sees the flag before it waits again.
      m.nullStop = true;
    }
    m.nullWake.notify_all();
    m.nullThread.join();
  }
  m.isOpen = false;
  m.deviceOpen = false;
  m.open = AudioOutputChoice::kFailing;
}

}  // namespace

AudioBuffer CreateAudioBuffer(const AudioBufferDesc& desc) {
  if ((desc.channels != 1 && desc.channels != 2) || (desc.bits != 8 && desc.bits != 16)) return 0;
  if (desc.rate < 100 || desc.rate > 200000) return 0;
  uint32_t blockAlign = static_cast<uint32_t>(desc.channels * desc.bits / 8);
  if (desc.bytes < blockAlign || desc.bytes > 0x10000000u) return 0;
  MixerState& m = Mixer();
  // Allocated before the lock is taken, so a large buffer does not hold up the mix. Silence in
  // unsigned 8-bit data is 0x80, not 0.
  SampleBytes data(desc.bytes, desc.bits == 8 ? 0x80 : 0);
  if (data.size() == 0) return 0;
  std::lock_guard<std::mutex> guard(m.lock);
  for (int i = 0; i < kMaxAudioBuffers; ++i) {
    MixBuffer& b = m.buffers[i];
    if (b.used) continue;
    // 21 bits of generation above 10 bits of slot keep the handle within 31 bits and so positive,
    // as Find requires. After 0x1FFFFF the count goes on at 1.
    uint32_t generation = (b.generation + 1) & 0x1FFFFF;
    if (generation == 0) generation = 1;
    b = MixBuffer{};
    b.used = true;
    b.generation = generation;
    b.channels = desc.channels;
    b.bits = desc.bits;
    b.rate = desc.rate;
    b.frequency = desc.rate;
    b.blockAlign = blockAlign;
    b.frames = desc.bytes / blockAlign;
    b.data = std::move(data);
    UpdateGains(b);
    return static_cast<AudioBuffer>((generation << 10) | static_cast<uint32_t>(i + 1));
  }
  return 0;
}

void ReleaseAudioBuffer(AudioBuffer buffer) {
  // Declared before the guard and thus destroyed after it: the sample memory is freed once the
  // lock is released.
  SampleBytes dropped;
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  if (b == nullptr) return;
  dropped.swap(b->data);
  // Has to come before the slot is overwritten, which would reset the flag but not the bit in
  // playingSet. No stop events are collected on release.
  SetPlaying(Mixer(), *b, false);
  uint32_t generation = b->generation;
  *b = MixBuffer{};
  b->generation = generation;
}

int WriteAudioBuffer(AudioBuffer buffer, uint32_t offset, const void* data, uint32_t n) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  uint32_t size = b ? static_cast<uint32_t>(b->data.size()) : 0;
  if (b == nullptr || n > size || (n > 0 && data == nullptr)) return 0;
  offset %= size;
  // The copy splits at the end of the buffer. With size 1000, offset 900 and n 300, 100 bytes go
  // to the end and 200 to the start.
  uint32_t first = std::min(n, size - offset);
  std::memcpy(b->data.data() + offset, data, first);
  std::memcpy(b->data.data(), static_cast<const uint8_t*>(data) + first, n - first);
  return 1;
}

uint32_t GetAudioBufferSize(AudioBuffer buffer) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  return b ? static_cast<uint32_t>(b->data.size()) : 0;
}

// A one-shot buffer that ran out rests on its last frame, so replaying it whole takes
// SetAudioBufferCursor to 0 first. On a buffer already playing this only changes looping.
int PlayAudioBuffer(AudioBuffer buffer, bool looping) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  if (b == nullptr) return 0;
  b->looping = looping;
  SetPlaying(Mixer(), *b, true);
  return 1;
}

int StopAudioBuffer(AudioBuffer buffer) {
  std::vector<EventHandle> fired;
  {
    std::lock_guard<std::mutex> guard(Mixer().lock);
    MixBuffer* b = Find(buffer);
    if (b == nullptr) return 0;
    // Tested before the flag is cleared, so stopping an idle buffer fires nothing.
    if (b->playing) CollectStop(*b, &fired);
    SetPlaying(Mixer(), *b, false);
  }
  Fire(fired);
  return 1;
}

// The natural end of a buffer is found by the mix, so with nothing mixing a started buffer goes on
// reporting 1.
int IsAudioBufferPlaying(AudioBuffer buffer) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  return b != nullptr && b->playing ? 1 : 0;
}

int SetAudioBufferCursor(AudioBuffer buffer, uint32_t offset) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  if (b == nullptr) return 0;
  // Rounds down to a whole frame: offset 10 with 4-byte frames is frame 2. An offset past the end
  // goes to the start, and the fraction is dropped.
  uint32_t frame = offset / b->blockAlign;
  if (frame >= b->frames) frame = 0;
  b->position = static_cast<uint64_t>(frame) << 32;
  return 1;
}

int GetAudioBufferCursor(AudioBuffer buffer, uint32_t* offset) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  if (b == nullptr || offset == nullptr) return 0;
  *offset = static_cast<uint32_t>(b->position >> 32) * b->blockAlign;
  return 1;
}

// Both values are read under one lock, so a mix cannot slip in between them.
int GetAudioBufferCursorTime(AudioBuffer buffer, uint32_t* offset, uint32_t* mixedAtMs) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  if (b == nullptr || offset == nullptr || mixedAtMs == nullptr) return 0;
  *offset = static_cast<uint32_t>(b->position >> 32) * b->blockAlign;
  *mixedAtMs = b->mixedAtMs;
  return 1;
}

int SetAudioBufferVolume(AudioBuffer buffer, int32_t millibels) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  if (b == nullptr) return 0;
  b->volume = std::clamp(millibels, kSilentMillibels, 0);
  UpdateGains(*b);
  return 1;
}

int GetAudioBufferVolume(AudioBuffer buffer, int32_t* millibels) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  if (b == nullptr || millibels == nullptr) return 0;
  *millibels = b->volume;
  return 1;
}

int SetAudioBufferPan(AudioBuffer buffer, int32_t pan) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  if (b == nullptr) return 0;
  b->pan = std::clamp(pan, -10000, 10000);
  UpdateGains(*b);
  return 1;
}

int GetAudioBufferPan(AudioBuffer buffer, int32_t* pan) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  if (b == nullptr || pan == nullptr) return 0;
  *pan = b->pan;
  return 1;
}

int SetAudioBufferFrequency(AudioBuffer buffer, uint32_t hz) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  if (b == nullptr || (hz != 0 && (hz < 100 || hz > 200000))) return 0;
  // position counts frames of the buffer, so the cursor does not jump when the rate changes. The
  // lower limit of 100 Hz keeps the step in MixOne above 0.
  b->frequency = hz == 0 ? b->rate : hz;
  return 1;
}

int SetAudioBufferNotifications(AudioBuffer buffer, const AudioNotify* notes, int count) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  MixBuffer* b = Find(buffer);
  if (b == nullptr || count < 0 || count > kMaxNotes || (count > 0 && notes == nullptr)) return 0;
  // All offsets are checked before any note is stored, so a refused call leaves the earlier notes
  // in place. A count of 0 removes them.
  for (int i = 0; i < count; ++i) {
    if (notes[i].offset != kAudioNotifyStop && notes[i].offset >= b->data.size()) return 0;
  }
  for (int i = 0; i < count; ++i) b->notes[i] = notes[i];
  b->noteCount = count;
  return 1;
}

void ChooseAudioOutput(AudioOutputChoice choice) {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  Mixer().choice = choice;
}

AudioOutputChoice ChosenAudioOutput() {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  return Mixer().choice;
}

int OpenAudioOutput() {
  MixerState& m = Mixer();
  CloseAudioOutput();
  // Takes the lock itself, which is why this function holds it only for the final update.
  AudioOutputChoice choice = ChosenAudioOutput();
  switch (choice) {
    case AudioOutputChoice::kFailing: return 0;
    case AudioOutputChoice::kManual: break;
    case AudioOutputChoice::kDevice:
      if (OpenDevice(m)) {
        m.deviceOpen = true;
        break;
      }
      // Recorded as the null output, so OpenedAudioOutput tells the caller that no device was
      // found.
      choice = AudioOutputChoice::kNull;
      StartNull(m);
      break;
    case AudioOutputChoice::kNull: StartNull(m); break;
  }
  std::lock_guard<std::mutex> guard(m.lock);
  m.open = choice;
  m.lastOpened = choice;
  m.isOpen = true;
  return 1;
}

void CloseAudioOutput() { StopOutput(Mixer()); }

int IsAudioOutputOpen(bool* deviceOpen) {
  MixerState& m = Mixer();
  std::lock_guard<std::mutex> guard(m.lock);
  if (deviceOpen != nullptr) *deviceOpen = m.deviceOpen;
  return m.isOpen ? 1 : 0;
}

AudioOutputChoice OpenedAudioOutput() {
  std::lock_guard<std::mutex> guard(Mixer().lock);
  return Mixer().lastOpened;
}

int PullAudioOutput(int16_t* out, uint32_t frames) {
  {
    std::lock_guard<std::mutex> guard(Mixer().lock);
    if (!Mixer().isOpen || Mixer().open != AudioOutputChoice::kManual || out == nullptr) return 0;
  }
  // MixAndFire takes the lock again, hence the scope above that ends first.
  MixAndFire(out, frames);
  return 1;
}

void EndAudioThread() { SDL_TLSCleanup(); }

// Moves the same cursors as an open output does, so using both at once makes buffers run ahead.
void MixAudioFrames(int16_t* out, uint32_t frames) {
  if (out != nullptr) MixAndFire(out, frames);
}

void ResetAudioMixer() {
  MixerState& m = Mixer();
  // Comes before the lock, as StopOutput waits for threads that may need it.
  StopOutput(m);
  std::lock_guard<std::mutex> guard(m.lock);
  for (MixBuffer& b : m.buffers) {
    // Keeping the generation means handles from before the reset do not match buffers created
    // after it.
    uint32_t generation = b.generation;
    b = MixBuffer{};
    b.generation = generation;
  }
  std::fill(std::begin(m.playingSet), std::end(m.playingSet), 0);
  m.choice = AudioOutputChoice::kDevice;
}

}  // namespace platform
