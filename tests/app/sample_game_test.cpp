// The bundled sample game: its files are what the builder makes, and its
// scenario shows the background and the character.
#include "support/sample_game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/base_paths.h"
#include "support/gl_test_support.h"
#include "graphics/object_properties.h"
#include "support/layer_fixtures.h"
#include "support/script_harness.h"

namespace {

using namespace testing_support;

std::string SampleFolder() {
  // The data folder sits beside this file's folder.
  const char* root = std::getenv("KESTO_TEST_DATA");
  const std::string here = __FILE__;
  const std::string data = root ? std::string(root) : here.substr(0, here.rfind('/')) + "/../data";
  return std::filesystem::weakly_canonical(data + "/sample_game").string() + "/";
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// KESTO_WRITE_SAMPLE_GAME=1 writes the files instead (after a change of the
// builder).
TEST(SampleGame, FilesAreWhatTheBuilderMakes) {
  const bool write = std::getenv("KESTO_WRITE_SAMPLE_GAME") != nullptr;
  for (const auto& [name, bytes] : SampleGameFiles()) {
    const std::string path = SampleFolder() + name;
    if (write) {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      ASSERT_TRUE(out.good()) << path;
    }
    EXPECT_EQ(ReadAll(path), bytes) << path;
  }
}

bool Near(uint32_t got, uint32_t want, int tolerance) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
    if (d < -tolerance || d > tolerance) return false;
  }
  return true;
}

class SamplePlay : public layertest::LayerSceneTest {};

TEST_F(SamplePlay, ShowsTheBackgroundAndTheCharacter) {
  std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s", SampleFolder().c_str());
  ScriptHarness h;
  ASSERT_TRUE(h.Install(SampleGameScenario()));
  h.Run();
  const GraphicObject* sky = FindObjectById(kSampleBackgroundId);
  const GraphicObject* girl = FindObjectById(kSampleCharacterId);
  ASSERT_NE(sky, nullptr);
  ASSERT_NE(girl, nullptr);
  EXPECT_EQ(sky->priority, 1);
  EXPECT_EQ(girl->priority, 4);
  h.Step();
  EXPECT_TRUE(Near(gltest::ReadPixel(1200, 2), kSampleSkyTop, 3)) << std::hex << gltest::ReadPixel(1200, 2);
  EXPECT_TRUE(Near(gltest::ReadPixel(640, 400 + 150), kSampleDress, 2)) << std::hex << gltest::ReadPixel(640, 550);
  EXPECT_TRUE(Near(gltest::ReadPixel(520, 550), gltest::ReadPixel(480, 550), 2));  // the sky around her
}

}  // namespace
