#include "support/sample_game.h"

#include <cmath>

#include "support/image_writers.h"

namespace testing_support {

namespace {

constexpr uint32_t kOpCreateLayer = 0x04000004;

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

uint32_t Mix(uint32_t a, uint32_t b, int num, int den) {
  uint32_t out = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    out |= static_cast<uint32_t>(ca + (cb - ca) * num / den) << shift;
  }
  return out;
}

// A sky from dark to light blue, top to bottom, with a green hill.
std::vector<uint32_t> Sky(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int dx = x - w / 3;
      const bool hill = y > h - 40 + dx * dx / 400;
      px[static_cast<size_t>(y) * w + x] = hill ? 0xFF3C8C3Cu : Mix(kSampleSkyTop, kSampleSkyBottom, y, h - 1);
    }
  }
  return px;
}

// A standing figure on a transparent ground: head, dress and legs.
std::vector<uint32_t> Figure(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0);
  const int cx = w / 2;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t c = 0;
      const int hx = x - cx, hy = y - 40;
      if (hx * hx + hy * hy <= 30 * 30) c = 0xFFF0D0B8u;                      // head
      if (y >= 20 && y < 45 && std::abs(hx) <= 32 && y < 40 - hx * hx / 64) c = 0xFF503020u;  // hair
      const int half = 18 + (y - 70) * 40 / 160;
      if (y >= 70 && y < 230 && std::abs(hx) <= half) c = kSampleDress;       // dress
      if (y >= 230 && y < 300 && (std::abs(hx - 14) <= 6 || std::abs(hx + 14) <= 6)) c = 0xFFF0D0B8u;
      px[static_cast<size_t>(y) * w + x] = c;
    }
  }
  return px;
}

}  // namespace

ScenarioAssembler SampleGameScenario() {
  ScenarioAssembler a;
  const int32_t sky = a.File("sky");
  const int32_t girl = a.File("girl");
  a.Op(kOpCreateLayer, {Imm(kSampleBackgroundId), sky, Imm(3)});
  a.Op(kOpCreateLayer, {Imm(kSampleCharacterId), girl, Imm(3)});
  // Frames are drawn while a wait runs: wait on until the window closes.
  const Label idle = a.NewLabel();
  a.Bind(idle).TimedWait(Imm(1000)).Jump(idle);
  return a;
}

std::map<std::string, std::vector<uint8_t>> SampleGameFiles() {
  std::map<std::string, std::vector<uint8_t>> files;
  const ScenarioFiles s = SampleGameScenario().Build();
  files["scenario.dat"] = s.scenario;
  files["filename.dat"] = s.filenames;
  files["textdata.bin"] = s.textdata;
  files["GAME.ini"] = Text("title = Kesto sample\r\n");
  files["graph/sky.def"] = Text(
      "src = sky.epa\r\ntype = background\r\nxpos = 0\r\nypos = 0\r\nxcenter = 0\r\nycenter = 0\r\nscale = 400\r\n");
  files["graph/girl.def"] = Text("src = girl.epa\r\ntype = character\r\nypos = 400\r\n");
  files["graph/sky.epa"] = EpaFromPixels(Sky(320, 180), 320, 180, 1);
  files["graph/girl.epa"] = EpaFromPixels(Figure(120, 300), 120, 300);
  return files;
}

}  // namespace testing_support
