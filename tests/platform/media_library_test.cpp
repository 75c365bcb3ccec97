#include "platform/media_library.h"

#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_convert.h"

namespace {

// Whether a shared object whose path holds `name` is in the process.
bool IsMapped(const char* name) {
  struct Search {
    const char* name;
    bool found;
  } search{name, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && std::strstr(info->dlpi_name, s->name)) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

const char* const kMediaLibraries[] = {"libavformat.so", "libavcodec.so", "libavutil.so", "libswscale.so",
                                       "libswresample.so"};

// Taken before any test runs: what the program loads when it starts.
struct MappedAtStart {
  std::vector<std::string> names;
  MappedAtStart() {
    for (const char* lib : kMediaLibraries) {
      if (IsMapped(lib)) names.push_back(lib);
    }
  }
};
const MappedAtStart g_MappedAtStart;

// Mu-law at 8 kHz, mono.
platform::WavPayloadFormat MuLawFormat() {
  platform::WavPayloadFormat f;
  f.tag = 7;
  f.channels = 1;
  f.rate = 8000;
  f.averageBytes = 8000;
  f.blockAlign = 1;
  f.bits = 8;
  return f;
}

TEST(MediaLibrary, NotLoadedWhenTheProgramStarts) {
  EXPECT_TRUE(g_MappedAtStart.names.empty()) << "loaded at start: " << g_MappedAtStart.names.front();
}

TEST(MediaLibrary, LoadsOnceForEveryCaller) {
  ASSERT_TRUE(platform::LoadMediaLibrary());
  EXPECT_TRUE(platform::LoadMediaLibrary());
  for (const char* lib : kMediaLibraries) EXPECT_TRUE(IsMapped(lib)) << lib;
}

// The first use can come from any thread (the sound thread converts WAVs):
// callers at the same moment all get the library and the same samples.
TEST(MediaLibraryThreads, FirstUsesAtOnceAllConvert) {
  const std::vector<uint8_t> payload = {0xFF, 0x7F, 0x00, 0x80, 0xFF};
  const int16_t expected[] = {0, 0, -32124, 32124, 0};
  constexpr int kCallers = 6;
  std::vector<std::vector<uint8_t>> pcm(kCallers);
  std::vector<int> results(kCallers, -1), channels(kCallers, 0);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i) {
    callers.emplace_back([&, i] {
      results[i] = platform::ConvertWavPayload(MuLawFormat(), payload.data(), static_cast<uint32_t>(payload.size()),
                                               &pcm[i], &channels[i]);
    });
  }
  for (std::thread& t : callers) t.join();
  for (int i = 0; i < kCallers; ++i) {
    ASSERT_EQ(results[i], 1) << "caller " << i;
    EXPECT_EQ(channels[i], 1);
    ASSERT_EQ(pcm[i].size(), sizeof expected) << "caller " << i;
    for (size_t s = 0; s < std::size(expected); ++s) {
      const auto got = static_cast<int16_t>(pcm[i][2 * s] | (pcm[i][2 * s + 1] << 8));
      EXPECT_EQ(got, expected[s]) << "caller " << i << " sample " << s;
    }
  }
}

}  // namespace
