// The text system on the fake glyph source, without a display: glyph
// sprites keep their atlas pixels and positions, nothing is drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/frame_renderer.h"
#include "support/fake_glyph_source.h"
#include "system_data/settings.h"
#include "text/glyph_sprites.h"
#include "text/text_hooks.h"
#include "text/text_reveal.h"
#include "text/text_windows.h"

namespace texttest {

// One glyph as the tests compare it: the cell index in its window, its character code and its
// sprite position.
struct Placed {
  int32_t cell;
  uint16_t code;
  int32_t x, y;
  bool operator==(const Placed& o) const { return cell == o.cell && code == o.code && x == o.x && y == o.y; }
};

inline std::ostream& operator<<(std::ostream& os, const Placed& p) {
  // Goes back to decimal after the code, or the coordinates would print in hex.
  return os << "{cell " << p.cell << ", code 0x" << std::hex << p.code << std::dec << ", " << p.x << ", " << p.y << "}";
}

inline std::vector<Placed> Glyphs(const CTextWindow* w) {
  std::vector<Placed> out;
  for (int32_t k = 0; k < w->cells; ++k) {
    // Empty cells are skipped, so k is stored to keep a gap in the window visible in the result.
    if (!w->glyphs[k]) continue;
    int32_t x = 0, y = 0;
    GetTextSpritePosition(w->glyphs[k], &x, &y);
    out.push_back({k, w->glyphs[k]->code, x, y});
  }
  return out;
}

// The top byte of the packed corner alphas: 0x80FFFFFF gives 0x80.
inline uint32_t Alpha(const TextSprite* g) { return g->cornerAlphas >> 24; }

// A window at (100, 50) of 240 x 84 with pitch 24, line pitch 30 and size
// 24: 20 half-width cells a row, 3 rows.
inline TextWindowDesc StandardDesc(int32_t id = 1) {
  // The numbers fit exactly: 240 / (24 / 2) = 20 cells, and two line pitches plus one glyph, 2 *
  // 30 + 24, make 84.
  TextWindowDesc d;
  d.fontType = 1;
  d.id = id;
  d.x = 100;
  d.y = 50;
  d.w = 240;
  d.h = 84;
  d.pitch = 24;
  d.linePitch = 30;
  d.size = 24;
  for (uint32_t& c : d.textColours) c = 0xFFFFFF;
  return d;
}

class TextSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBackend_ = g_RenderBackend;
    g_RenderBackend = 1;
    g_TextSpeed = 0;
    g_SettingsFlags = 0;
    g_PConfigFlags = 0;
    // The fake source goes in before the text system starts and comes out after it has shut down.
    fakeglyphs::Install();
    RegisterTextHooks();
    ASSERT_EQ(InitTextSystem(), 1);
  }
  void TearDown() override {
    ShutdownTextSystem();
    // Checked between shutdown and uninstall: by now the text system must have closed every font
    // it opened.
    EXPECT_EQ(fakeglyphs::OpenFonts(), 0);
    fakeglyphs::Uninstall();
    g_RenderBackend = savedBackend_;
    g_RenderHooks = {};
    g_TextSpeed = 0;
    g_SettingsFlags = 0;
  }

  static CTextWindow* Make(const TextWindowDesc& d, int32_t layerValue = 0) {
    const int32_t id = CreateTextWindow(d, layerValue);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(id, d.id);
    return FindTextWindow(d.id);
  }

 private:
  uint32_t savedBackend_ = 0;
};

}  // namespace texttest
