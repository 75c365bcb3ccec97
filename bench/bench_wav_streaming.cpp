// Music of every WAV kind streamed as the sound thread streams it, held to
// the 16-bit PCM path and to the decoding library alone in the same run:
// - the sound thread's processor time per second of music (the engine's
//   blocks against the library decoding the same data held in memory),
// - the peak heap memory of one channel playing a ten-minute piece,
// - the longest pass of the window thread while music starts (LoadBgm and
//   PlayBgm, which wait for the thread's answer and post).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "base/base_paths.h"
#include "base/frame_clock.h"
#include "core/byte_io.h"
#include "platform/audio_mixer.h"
#include "platform/heap_usage.h"
#include "platform/wav_reference_decoder.h"
#include "sound/audio_sources.h"
#include "sound/notify_events.h"
#include "sound/sound_requests.h"
#include "sound/sound_stream.h"
#include "sound/sound_thread.h"
#include "support/sound_fixture.h"
#include "support/temp_game_folder.h"

namespace {

constexpr uint32_t kMinutes = 10;
constexpr uint32_t kTimedSeconds = 30;  // of music decoded per iteration

struct Kind {
  const char* name;
  uint16_t tag;
  uint16_t channels;
  uint32_t rate;
  uint16_t bits;
  const char* fixture;  // coded kinds: the test file whose data is repeated
};

const Kind kKinds[] = {
    {"pcm16", 1, 2, 44100, 16, nullptr},
    {"pcm8", 1, 1, 44100, 8, nullptr},
    {"pcm24", 1, 2, 44100, 24, nullptr},
    {"float", 3, 2, 44100, 32, nullptr},
    {"extensible24", 0xFFFE, 2, 44100, 24, nullptr},
    {"six_channels", 1, 6, 48000, 16, nullptr},
    {"pcm24_48k", 1, 2, 48000, 24, nullptr},
    {"ima_adpcm", 0, 0, 0, 0, "sound/tone_1k_44k_ima_adpcm.wav"},
    {"ms_adpcm", 0, 0, 0, 0, "sound/tone_1k_44k_ms_adpcm.wav"},
    {"mp3", 0, 0, 0, 0, "sound/tone_1k_44k_mp3.wav"},
};
constexpr int kKindCount = static_cast<int>(std::size(kKinds));

void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A ten-minute file of the kind: a tone for raw samples (its first 30 s
// written, the rest left sparse), the fixture's data again and again for
// coded kinds. Returns the payload that was written, for the library's run.
std::vector<uint8_t> WriteKind(const Kind& k, const std::string& path) {
  if (k.fixture != nullptr) {
    const std::vector<uint8_t> f = testing_support::TestDataFile(k.fixture);
    ByteReader r(f);
    WavHeader h;
    if (!ParseWavHeader(r, &h) || h.dataSize == 0) return {};
    const uint64_t copies = std::max<uint64_t>(1, kMinutes * 60ull * h.averageBytes / h.dataSize);
    std::vector<uint8_t> data;
    const std::vector<uint8_t> bytes = testing_support::RepeatedWavData(f, copies, &data);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return data;
  }
  const uint32_t frameBytes = static_cast<uint32_t>(k.channels) * k.bits / 8;
  const uint64_t payload = static_cast<uint64_t>(k.rate) * kMinutes * 60 * frameBytes;
  std::vector<uint8_t> tone;
  for (uint32_t i = 0; i < k.rate * kTimedSeconds; ++i) {
    const double v = 0.3 * std::sin(2.0 * M_PI * 1000.0 * i / k.rate);
    for (int c = 0; c < k.channels; ++c) {
      if (k.tag == 3) {
        float f = static_cast<float>(v);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        PutLe(tone, bits, 4);
      } else if (k.bits == 8) {
        tone.push_back(static_cast<uint8_t>(128 + std::lround(v * 127)));
      } else {
        PutLe(tone, static_cast<uint32_t>(std::lround(v * ((1u << (k.bits - 1)) - 1))), k.bits / 8);
      }
    }
  }
  ByteWriter fmt;
  fmt.U16(k.tag);
  fmt.U16(k.channels);
  fmt.U32(k.rate);
  fmt.U32(k.rate * frameBytes);
  fmt.U16(static_cast<uint16_t>(frameBytes));
  fmt.U16(k.bits);
  if (k.tag == 0xFFFE) {
    static const uint8_t kGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    fmt.U16(22);
    fmt.U16(k.bits);
    fmt.U32(k.channels == 2 ? 0x3 : 0x3F);
    fmt.Raw(kGuid, 16);
  }
  std::vector<uint8_t> f = fmt.Take();
  ByteWriter w;
  w.Raw("RIFF", 4);
  w.U32(static_cast<uint32_t>(4 + 8 + f.size() + 8 + payload));
  w.Raw("WAVE", 4);
  w.Raw("fmt ", 4);
  w.U32(static_cast<uint32_t>(f.size()));
  w.Raw(f.data(), f.size());
  w.Raw("data", 4);
  w.U32(static_cast<uint32_t>(payload));
  std::vector<uint8_t> head = w.Take();
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), head.size());
    out.write(reinterpret_cast<const char*>(tone.data()), tone.size());
  }
  std::filesystem::resize_file(path, head.size() + payload);
  return tone;
}

platform::WavPayloadFormat FormatOf(const std::string& path) {
  std::vector<uint8_t> head(256);
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(head.data()), 256);
  ByteReader r(head);
  WavHeader h;
  ParseWavHeader(r, &h);
  return platform::WavPayloadFormat{h.tag, h.channels, h.rate, h.averageBytes, h.blockAlign, h.bits, h.extra};
}

// The game folder with one file of every kind, made once for the program.
struct KindFolder {
  testing_support::TempGameFolder folder;
  std::vector<std::vector<uint8_t>> payloads;
  KindFolder() {
    folder.MakeFolder("bgm");
    for (const Kind& k : kKinds) payloads.push_back(WriteKind(k, folder.PathOf(std::string("bgm/") + k.name + ".wav")));
  }
};

const KindFolder& Folder() {
  static const KindFolder folder;
  return folder;
}

void UseFolder() { std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s/", Folder().folder.Path().c_str()); }

// Process time of fn, in seconds.
template <typename F>
double CpuSeconds(F&& fn) {
  const std::clock_t t0 = std::clock();
  fn();
  return static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
}

// The blocks the sound thread makes for kTimedSeconds of one kind's music.
void StreamBlocks(const char* name, std::vector<uint8_t>& block) {
  CSoundStream c(kChannelMusic);
  OpenStreamSource(&c, name, true, true);
  for (uint32_t s = 0; s < kTimedSeconds; s += 3) FillStreamBlock(&c, block.data());
  benchmark::DoNotOptimize(block.data());
}

void BM_WavStreamCpuPerSecond(benchmark::State& state) {
  const Kind& k = kKinds[state.range(0)];
  UseFolder();
  const std::string path = Folder().folder.PathOf(std::string("bgm/") + k.name + ".wav");
  const platform::WavPayloadFormat format = FormatOf(path);
  // The library decodes the same stretch of data: the first timed seconds.
  const std::vector<uint8_t>& all = Folder().payloads[state.range(0)];
  const uint64_t stretch = std::min<uint64_t>(all.size(), static_cast<uint64_t>(format.averageBytes) * kTimedSeconds);
  std::vector<uint8_t> payload(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(stretch));
  std::vector<uint8_t> block(kStreamBlockBytes);
  std::vector<int16_t> scratch;
  double engine = 0, library = 0, pcm16 = 0;
  uint64_t frames = 0;
  StreamBlocks(k.name, block);  // the library is loaded, the file cached
  for (auto _ : state) {
    engine += CpuSeconds([&] { StreamBlocks(k.name, block); });
    pcm16 += CpuSeconds([&] { StreamBlocks("pcm16", block); });
    library += CpuSeconds([&] {
      frames =
          platform::DecodeWavPayloadDirectly(format, payload.data(), static_cast<uint32_t>(payload.size()), &scratch);
    });
  }
  const double n = static_cast<double>(state.iterations());
  const double librarySeconds = frames > 0 ? static_cast<double>(frames) / format.rate : kTimedSeconds;
  state.counters["engine_cpu_ms_per_s"] = 1000.0 * engine / n / kTimedSeconds;
  state.counters["pcm16_cpu_ms_per_s"] = 1000.0 * pcm16 / n / kTimedSeconds;
  state.counters["library_cpu_ms_per_s"] = 1000.0 * library / n / librarySeconds;
  state.counters["to_library"] = library > 0 ? (engine / kTimedSeconds) / (library / librarySeconds) : 0.0;
  state.counters["to_pcm16"] = pcm16 > 0 ? engine / pcm16 : 0.0;
  state.SetLabel(k.name);
}
BENCHMARK(BM_WavStreamCpuPerSecond)->DenseRange(0, kKindCount - 1)->Unit(benchmark::kMillisecond);

// One channel as the thread keeps it (its buffer, staging block, source and
// decoder) playing a minute of the ten-minute piece, going back to its start
// once: the most heap it held, looked at after each block.
void BM_WavStreamPeakMemoryPerChannel(benchmark::State& state) {
  const Kind& k = kKinds[state.range(0)];
  UseFolder();
  platform::ResetAudioMixer();
  platform::ChooseAudioOutput(platform::AudioOutputChoice::kManual);
  platform::OpenAudioOutput();
  InitNotifyEvents();
  // What the decoding library sets up once for the program is not the channel's.
  std::vector<uint8_t> block(kStreamBlockBytes);
  StreamBlocks(k.name, block);
  double peakMb = 0;
  for (auto _ : state) {
    const uint64_t before = platform::HeapBytesInUse();
    uint64_t most = 0;
    {
      CSoundStream c(kChannelMusic);
      c.CreateBuffer();
      c.Open(k.name, true);
      for (int i = 0; i < 20; ++i) {
        c.StageBlock();
        c.WriteBlock(i % 3);
        if (i == 10) c.RewindSource();
        most = std::max(most, platform::HeapBytesInUse());
      }
    }
    peakMb = std::max(peakMb, static_cast<double>(most - before) / (1 << 20));
  }
  CloseNotifyEvents(nullptr);
  platform::ResetAudioMixer();
  state.counters["peak_MB"] = peakMb;
  state.SetLabel(k.name);
}
BENCHMARK(BM_WavStreamPeakMemoryPerChannel)
    ->DenseRange(0, kKindCount - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Music of each kind started as a script starts it, a frame apart: the
// longest LoadBgm plus PlayBgm of the window thread.
void BM_WavStreamLongestWindowPassAtStart(benchmark::State& state) {
  const Kind& k = kKinds[state.range(0)];
  ResetEngineState();
  ResetFrameClock();
  UseFolder();
  platform::ChooseAudioOutput(platform::AudioOutputChoice::kManual);
  StartSoundThread(0);
  IsAnyVoicePlaying();  // the thread has started
  double longest = 0, total = 0;
  int starts = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    LoadBgm(k.name, 1);
    PlayBgm();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    longest = std::max(longest, ms);
    total += ms;
    ++starts;
    IsAnyVoicePlaying();  // the next frame: the thread has taken both
  }
  StopSoundThread();
  platform::ResetAudioMixer();
  ResetBasePaths();
  state.counters["longest_ms"] = longest;
  state.counters["mean_ms"] = starts > 0 ? total / starts : 0.0;
  state.SetLabel(k.name);
}
BENCHMARK(BM_WavStreamLongestWindowPassAtStart)
    ->DenseRange(0, kKindCount - 1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
