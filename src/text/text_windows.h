// Text windows: rectangles of the screen laid out as grids of half-width
// cells. Printing places one glyph sprite per character at the cursor,
// following the escapes, the line-breaking rules, ruby and numbers; the
// glyphs then appear through the window's reveal.
#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_io.h"
#include "core/capacities.h"
#include "text/glyph_sprites.h"

struct GameFont;
struct GlyphContext;
class CTextReveal;

constexpr uint32_t kTextWindowCentreRows = 0x1;
constexpr uint32_t kTextWindowCentreBlock = 0x2;
constexpr uint32_t kTextWindowNoLineRules = 0x4;
constexpr uint32_t kTextWindowLoopReveal = 0x8;
constexpr uint32_t kTextWindowTextOnly = 0x10000;

constexpr int kTextWindowSlots = kMaxTextWindows;
constexpr int kMaxLiveTextWindows = kMaxTextWindows - 1;  // one slot always stays empty
constexpr int32_t kMaxTextWindowCells = 1 << 20;
constexpr int kRubyWorkBytes = 192;  // each of the base and the ruby text, with its zero

struct TextWindowDesc {
  int32_t fontType = 0;
  int32_t id = 0;
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t pitch = 0;
  int32_t linePitch = 0;
  int32_t size = 0;
  uint32_t flags = 0;
  uint32_t textColours[4] = {};
  uint32_t shadowColours[4] = {};
  int32_t rubySize = 0;
  int32_t rubyOffset = 0;
  uint8_t rubyOn = 0;
};

class CTextWindow {
 public:
  int32_t visible = 1;
  GameFont* font = nullptr;
  int32_t fontType = 0;
  int32_t id = 0;
  uint32_t flags = 0;
  GlyphContext* dc = nullptr;
  int32_t cols = 0, rows = 0, cells = 0;
  uint32_t textColours[4] = {};
  uint32_t shadowColours[4] = {};
  std::vector<uint8_t> text;  // one byte per half-width cell
  int32_t cursor = 0;
  float halfPitch = 0.0f;
  int32_t linePitch = 0;
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t size = 0;
  int32_t layerValue = 0;
  int32_t messageMark = 0;
  int32_t requestedAlpha = 255, alpha = 255;
  std::vector<TextSprite*> glyphs;  // the glyph of a character sits in its first cell
  std::vector<TextSprite*> ruby;    // in creation order
  // Where each ruby glyph was placed, from the window origin, before any
  // centring: centring places every glyph afresh from where it began.
  struct RubyHome {
    int32_t dx = 0, dy = 0;
  };
  std::vector<RubyHome> rubyHome;
  int32_t rubySize = 0, rubyOffset = 0;
  uint8_t rubyOn = 0;
  GameFont* rubyFont = nullptr;
  CTextReveal* reveal = nullptr;
};

extern CTextWindow* g_TextWindows[kTextWindowSlots];
extern int32_t g_TextWindowCount;
extern int g_TextSystemReady;

int InitTextSystem();
void ShutdownTextSystem();

int32_t CreateTextWindow(const TextWindowDesc& desc, int32_t layerValue);
CTextWindow* NewTextWindow(const TextWindowDesc& desc, int32_t layerValue);
CTextWindow* FindTextWindow(int32_t id);
void DestroyTextWindow(CTextWindow* window);
void DestroyAllTextWindows();
void FreeTextWindow(CTextWindow* window);
int ClearTextWindow(CTextWindow* window);

int PrintTextWindowString(CTextWindow* window, const char* text, int final);
int PutTextWindowChar(CTextWindow* window, uint8_t byte, const uint32_t* colours);
int PutTextWindowWideChar(CTextWindow* window, uint16_t code, const uint32_t* colours);
int TextWindowBackspace(CTextWindow* window);
void TextWindowNewLine(CTextWindow* window);
int32_t SetTextWindowCursor(CTextWindow* window, int32_t column, int32_t row);
int32_t GetTextWindowCursor(const CTextWindow* window);
void SetTextWindowFlags(CTextWindow* window, uint32_t flags);
uint32_t GetTextWindowFlags(const CTextWindow* window);
int SetTextWindowFont(CTextWindow* window, int32_t fontType);
int EnableTextWindowRuby(CTextWindow* window, int32_t rubySize, int32_t rubyOffset);
void SetTextWindowColor(CTextWindow* window, const uint32_t* colours);
void SetTextWindowShadowColor(CTextWindow* window, const uint32_t* colours);
void SetTextWindowVisible(CTextWindow* window, int32_t visible);
int32_t IsTextWindowVisible(const CTextWindow* window);
void MoveTextWindowTo(CTextWindow* window, int32_t x, int32_t y);
void MoveTextWindowBy(CTextWindow* window, int32_t dx, int32_t dy);
// The alpha setters are what text-window alpha motions drive.
void SetTextWindowAlpha(CTextWindow* window, int32_t alpha);
void AddTextWindowAlpha(CTextWindow* window, int32_t delta);
int32_t GetTextWindowAlpha(const CTextWindow* window);
void MarkTextWindowMessage(CTextWindow* window);
void CenterTextWindowLines(CTextWindow* window);
int PrintTextWindowNumber(CTextWindow* window, int32_t value, int fullWidth);
int PrintTextWindowPaddedNumber(CTextWindow* window, int32_t value, int32_t digits, int fullWidth);
int WriteNumberDigits(CTextWindow* window, int32_t value, const uint32_t* colours, int fullWidth);
int WritePaddedNumberDigits(CTextWindow* window, int32_t value, int32_t digits, const uint32_t* colours, int fullWidth);
// Prints the ruby escape whose text starts at `text` (after the brace);
// *consumed gets the bytes up to and after the closing brace. -1 when the
// escape is malformed, else the base's count.
int PrintTextWindowRuby(CTextWindow* window, const char* text, int* consumed);

// The screen position of the glyph of cell k.
int32_t TextCellX(const CTextWindow* window, int32_t cell);
int32_t TextCellY(const CTextWindow* window, int32_t cell);

// The layout of the text-window block of a save: a count, then per window of
// layer value 0 a header, its text and a record per cell.
struct TextWindowSaveBlock {
  static constexpr uint32_t kCountBytes = 4;
  static constexpr uint32_t kHeaderBytes = 100;
  static constexpr uint32_t kCellRecordBytes = 20;  // present flag and four colours
  static constexpr uint32_t WindowBytes(int32_t cells) {
    return kHeaderBytes + (1 + kCellRecordBytes) * static_cast<uint32_t>(cells);
  }
};

// The save block: with no writer, its size; else the bytes written.
uint32_t SaveTextWindows(ByteWriter* out);
// Checks the whole block, then restores its windows; 0 (nothing changed)
// when it is truncated or malformed.
int LoadTextWindows(ByteReader& block);
// The check of LoadTextWindows alone: 1 when the block would load.
int CheckTextWindows(ByteReader& block);
