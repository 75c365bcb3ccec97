// Picture and definition files larger than the engine takes, as a damaged or
// hostile game folder holds them: refused before they cost their size in
// memory, each named once on stderr with the reason, and the scene still
// shows what it can.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/data_warnings.h"
#include "graphics/object_creation.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"

namespace {

constexpr uint64_t kTwoGigabytes = 2147483648ull;
constexpr uint32_t kBlue = 0xFF0000FFu;

// The most this process has held at once, in kilobytes.
long PeakMemoryKb() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return use.ru_maxrss;
}

// A file of size bytes starting with head and holding zeros after it; the
// zeros take no room on the disk.
void WriteSparse(const testing_support::TempGameFolder& game, const std::string& relative,
                 const std::vector<uint8_t>& head, uint64_t size) {
  game.WriteFile(relative, head);
  std::filesystem::resize_file(game.PathOf(relative), size);
}

// The 54-byte header of a 24-bit BMP of the given size.
std::vector<uint8_t> BmpHeader(uint32_t width, uint32_t height) {
  std::vector<uint8_t> h(54, 0);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  h[0] = 'B';
  h[1] = 'M';
  put(10, 54);
  put(14, 40);
  put(18, width);
  put(22, height);
  h[26] = 1;
  h[28] = 24;
  return h;
}

class HugeFiles : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    LayerSceneTest::SetUp();
    ResetDataWarnings();
  }
  void TearDown() override {
    ResetDataWarnings();
    LayerSceneTest::TearDown();
  }
};

TEST_F(HugeFiles, TwoGigabytePictureAndDefinitionAreRefusedWithoutTheirMemory) {
  WriteImage("sky.epa", 1280, 720, kBlue);
  WriteDef("sky", "src = sky.epa\r\nxpos = 0\r\nypos = 0\r\n");
  WriteSparse(game_, "graph/huge.epa", {}, kTwoGigabytes);
  WriteSparse(game_, "graph/vast.def", {}, kTwoGigabytes);
  const long before = PeakMemoryKb();
  testing::internal::CaptureStderr();
  EXPECT_NE(CreateNamedObject("sky", 0, 1, 0), 0);
  EXPECT_EQ(CreateNamedObject("huge", 0, 2, 0), 0);
  EXPECT_EQ(CreateNamedObject("vast", 0, 3, 0), 0);
  RedrawScreen(0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_LT(PeakMemoryKb() - before, 200 * 1024) << "kilobytes held at the peak";
  EXPECT_NE(err.find("kesto: picture file \"huge.epa\" is too large (2147483648 bytes; at most"), std::string::npos)
      << err;
  EXPECT_NE(err.find("kesto: definition \"vast\" is too large (2147483648 bytes; at most 4194304)"), std::string::npos)
      << err;
  EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(640, 360), kBlue, 2, false));
}

// A picture whose header states a size past the decoders' limit is refused
// for that, before its 805 MB are read.
TEST_F(HugeFiles, APictureLargerThanTheEngineTakesIsSaidToBeTooLarge) {
  const uint64_t pixels = 16384ull * 16384;
  WriteSparse(game_, "graph/wide.bmp", BmpHeader(16384, 16384), 54 + pixels * 3);
  const long before = PeakMemoryKb();
  testing::internal::CaptureStderr();
  EXPECT_EQ(CreateNamedObject("wide.bmp", 0, 1, 0), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_LT(PeakMemoryKb() - before, 200 * 1024) << "kilobytes held at the peak";
  EXPECT_NE(err.find("kesto: picture file \"wide.bmp\" is too large (16384 x 16384 pixels; the engine takes at most "
                     "67108864 pixels, 16384 a side)"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("cannot be decoded"), std::string::npos) << err;
}

// A definition file of no bytes names no picture: the layer it makes shows
// nothing, and stderr says why.
TEST_F(HugeFiles, AnEmptyDefinitionIsSaid) {
  game_.WriteText("graph/blank.def", "");
  testing::internal::CaptureStderr();
  CreateNamedObject("blank", 0, 1, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("kesto: definition \"blank\" is an empty file"), std::string::npos) << err;
}

}  // namespace
