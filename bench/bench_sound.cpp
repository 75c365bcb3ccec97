// The sound mix and Ogg decoding. The mix of two music streams, nine effects
// and two voices is reported as its share of the real time it produces; the
// engine's Ogg reading (vorbisfile over game files through the engine's
// callbacks) as a ratio to bare ov_read on the same file, both timed in the
// same iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"
#include "sound/ogg_files.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string DataPath(const char* relative) {
  // Game-file paths take no "..", so the path is made plain.
  const std::string here = __FILE__;
  return std::filesystem::weakly_canonical(here.substr(0, here.rfind('/')) + "/../tests/data/" + relative).string();
}

platform::AudioBuffer Tone(int channels, uint32_t rate, uint32_t frames, double hz) {
  platform::AudioBufferDesc d;
  d.channels = channels;
  d.rate = rate;
  d.bytes = frames * 2 * static_cast<uint32_t>(channels);
  platform::AudioBuffer b = platform::CreateAudioBuffer(d);
  std::vector<int16_t> s;
  for (uint32_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) s.push_back(static_cast<int16_t>(3000 * std::sin(6.2831853 * hz * i / rate)));
  }
  platform::WriteAudioBuffer(b, 0, s.data(), d.bytes);
  platform::SetAudioBufferVolume(b, -602);
  platform::PlayAudioBuffer(b, true);
  return b;
}

void BM_MixMusicEffectsAndVoices(benchmark::State& state) {
  platform::ResetAudioMixer();
  platform::ChooseAudioOutput(platform::AudioOutputChoice::kManual);
  platform::OpenAudioOutput();
  const uint32_t streamFrames = 1587600 / 4;
  for (int i = 0; i < 2; ++i) Tone(2, 44100, streamFrames, 220.0 + i);                        // music A and B
  for (int i = 0; i < 9; ++i) Tone(i % 2 + 1, i % 3 == 0 ? 22050 : 44100, 22050, 500.0 + i);  // effects
  for (int i = 0; i < 2; ++i) Tone(2, 44100, streamFrames, 330.0 + i);                        // voices
  const uint32_t tenSeconds = 441000;
  std::vector<int16_t> out(tenSeconds * 2);
  // Processor time, not wall time: a busy machine must not count against the mix.
  double seconds = 0;
  for (auto _ : state) {
    std::clock_t t0 = std::clock();
    platform::PullAudioOutput(out.data(), tenSeconds);
    seconds += static_cast<double>(std::clock() - t0) / CLOCKS_PER_SEC;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["cpu_%_of_real_time"] = 100.0 * seconds / (10.0 * static_cast<double>(state.iterations()));
  platform::ResetAudioMixer();
}
BENCHMARK(BM_MixMusicEffectsAndVoices)->Unit(benchmark::kMillisecond);

uint64_t BareOvRead(const std::string& path, std::vector<char>& buf) {
  return DecodeOggFileDirectly(path.c_str(), reinterpret_cast<uint8_t*>(buf.data()), static_cast<uint32_t>(buf.size()));
}

uint64_t EngineRead(const std::string& path, std::vector<char>& buf) {
  COggFile f;
  if (!f.Open(path.c_str(), nullptr)) return 0;
  uint64_t total = 0;
  while (!f.Ended()) total += f.Read(reinterpret_cast<uint8_t*>(buf.data()), static_cast<uint32_t>(buf.size()));
  return total;
}

void BM_OggThroughGameFilesVersusBareOvRead(benchmark::State& state) {
  const std::string path = DataPath("sound/tone_1k_48k_mono.ogg");
  std::vector<char> buf(4096);
  double bare = 0, engine = 0;
  if (EngineRead(path, buf) == 0 || EngineRead(path, buf) != BareOvRead(path, buf)) {
    state.SkipWithError("the two readers do not decode the same file alike");
    return;
  }
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(BareOvRead(path, buf));
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(EngineRead(path, buf));
    auto t2 = Clock::now();
    bare += std::chrono::duration<double>(t1 - t0).count();
    engine += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["engine_to_bare_ratio"] = bare > 0 ? engine / bare : 0;
}
BENCHMARK(BM_OggThroughGameFilesVersusBareOvRead)->Unit(benchmark::kMillisecond);

}  // namespace
