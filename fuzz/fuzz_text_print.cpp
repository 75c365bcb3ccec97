// Text with escapes through the window printer, into a window whose
// geometry and flags come from the input, then its save block written and
// read back. Glyphs come from a source that outlines nothing, so the run
// costs the layout alone.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_io.h"
#include "fuzz_glyphs.h"
#include "graphics/frame_renderer.h"
#include "system_data/settings.h"
#include "text/glyph_sprites.h"
#include "text/text_windows.h"
#include "vm/variable_banks.h"

namespace {

constexpr size_t kMaxText = 2048;
constexpr int kMaxCells = 8192;

bool Start() {
  UseGlyphSource(&kFuzzBlankGlyphs);
  g_RenderBackend = 1;
  return InitTextSystem() == 1;
}

}  // namespace

// Input: 8 bytes of window (pitch, line pitch, size, width / 8, height / 8,
// flags, ruby size, ruby offset), 8 bytes of player name, then the text.
// Windows of more than 8192 cells and texts over 2 KB are skipped: they only
// repeat the same layout paths, a hundred times slower.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = Start();
  if (!started || size < 16 || size > 16 + kMaxText) return 0;
  DestroyAllTextWindows();
  FreeDeletedTextSprites();
  TextWindowDesc d;
  d.fontType = 1;
  d.id = 5;
  d.pitch = data[0] % 40;
  d.linePitch = data[1] % 40;
  d.size = data[2] % 40;
  d.w = d.size + data[3] * 2;
  d.h = d.size + data[4];
  if (d.pitch > 0 && d.linePitch > 0 &&
      (2 * ((d.w - d.size) / d.pitch) + 2) * ((d.h - d.size) / d.linePitch + 1) > kMaxCells) {
    return 0;
  }
  d.flags = (data[5] & 0x0F) | ((data[5] & 0x10) ? kTextWindowTextOnly : 0);
  d.rubyOn = data[6] != 0;
  d.rubySize = data[6] % 32;
  d.rubyOffset = static_cast<int8_t>(data[7]);
  std::memset(g_PlayerName.currentName, 0, sizeof g_PlayerName.currentName);
  std::memcpy(g_PlayerName.currentName, data + 8, 8);
  g_VarBank1[3] = static_cast<int32_t>(0x80000000u);
  g_VarBank1[1999] = -12;
  if (CreateTextWindow(d, 0) != 5) return 0;
  CTextWindow* w = FindTextWindow(5);
  const std::string text(reinterpret_cast<const char*>(data + 16), size - 16);
  PrintTextWindowString(w, text.c_str(), 1);
  CenterTextWindowLines(w);
  TextWindowBackspace(w);
  PrintTextWindowString(w, text.c_str(), 1);
  ByteWriter out;
  const uint32_t announced = SaveTextWindows(nullptr);
  if (SaveTextWindows(&out) != announced || out.Size() != announced) __builtin_trap();
  const std::vector<uint8_t> block = out.Take();
  DestroyAllTextWindows();
  ByteReader in(block);
  if (LoadTextWindows(in) != 1) __builtin_trap();
  return 0;
}
