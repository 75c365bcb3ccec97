// Script-made scroll bars: a bar picture with a track, a thumb that moves
// along it and up to 253 button entries. The value runs from a base over a
// range and goes to a variable, a layer's scroll or alpha, or a volume.
#pragma once

#include <cstdint>

#include "core/byte_io.h"
#include "core/capacities.h"
#include "core/rect.h"
#include "graphics/graphic_object.h"

class HitRegion;

constexpr int kScrollNameChars = 32;
constexpr int kMaxScrollEntries = 253;
constexpr int32_t kScrollDescWords = 47;
constexpr int32_t kScrollEntryWords = 22;
constexpr int32_t kScrollSpecialAction = 0x800000;

// Desc flags.
constexpr uint32_t kScrollBarPositionGiven = 0x1;
constexpr uint32_t kScrollThumbPositionGiven = 0x2;
constexpr uint32_t kScrollRangeGiven = 0x4;
constexpr uint32_t kScrollStepsGiven = 0x8;
constexpr uint32_t kScrollTakesKeys = 0x10;
constexpr uint32_t kScrollCommandOption = 0x20;

// Entry flags.
constexpr uint32_t kScrollEntryPlaced = 0x1;
constexpr uint32_t kScrollEntryTopLevel = 0x100;

// Target kinds.
constexpr int32_t kScrollTargetNone = 0;
constexpr int32_t kScrollTargetVariable = 1;
constexpr int32_t kScrollTargetLayerScroll = 2;
constexpr int32_t kScrollTargetLayerAlpha = 3;
constexpr int32_t kScrollTargetBgmVolume = 4;
constexpr int32_t kScrollTargetVoiceVolume = 5;
constexpr int32_t kScrollTargetSeVolume = 6;
constexpr int32_t kScrollTargetSecondVoiceVolume = 7;
constexpr int32_t kScrollTargetSystemSeVolume = 8;

struct ScrollBarDesc {
  uint32_t flags = 0;
  int32_t orientation = 0;  // 0 down, 1 right, 2 up, 3 left
  char barPicture[kScrollNameChars] = {};
  Rect track{};  // relative to the bar
  char thumbPicture[kScrollNameChars] = {};
  Rect thumbRect{};  // relative to the thumb
  int32_t barX = 0, barY = 0;
  int32_t zeroX = 0, zeroY = 0;  // the thumb at value 0
  int32_t trackLength = 0;
  int32_t lineStep = 0;
  int32_t pageStep = 0;
  int32_t maximum = 0;
  int32_t minimum = 0;
  int32_t targetKind = 0;
  uint32_t target = 0;  // a variable operand word, or a layer id
  // Filled by the bar. The layers are saved as 0.
  ObjectHandle barLayer{};
  ObjectHandle thumbLayer{};
  Rect trackScreen{};
  Rect thumbScreen{};
};

struct ScrollBarEntryDesc {
  uint32_t flags = 0;
  int32_t action = 0;  // 1 + line, 2 - line, 3 + page, 4 - page, 5 start, 6 far end, 0x800000 special
  char picture[kScrollNameChars] = {};
  Rect rect{};  // absolute when placed, else filled 0, 0, width, height
  int32_t x = 0, y = 0;
  ObjectHandle layer{};  // saved as 0
  Rect hit{};
  int32_t state = 0;
};

class CScrollBar {
 public:
  explicit CScrollBar(int32_t groupId = 0, int32_t level = 0);
  virtual ~CScrollBar();
  CScrollBar(const CScrollBar&) = delete;
  CScrollBar& operator=(const CScrollBar&) = delete;

  // 1, or 0 when the bar is not alive or a layer cannot be made.
  int Create(const ScrollBarDesc& desc);
  int AddEntry(const ScrollBarEntryDesc& entry);
  // Line and page steps; 1 when steps were set.
  int GetSteps(int32_t* line, int32_t* page);
  // Moves the thumb to value (clamped to the range).
  void SetValue(int32_t value);
  int SetSteps(int32_t line, int32_t page);
  // Range from the minimum to the maximum (a maximum of 0 keeps the track
  // length); returns the range, 0 when it cannot be set.
  int32_t SetRange(int32_t minimum, int32_t maximum);
  void SetLevel(int32_t level);
  void Show(int32_t show);
  void Hide();
  // Moves the whole bar; 1 moved, 0 without a desc.
  int MoveBy(int32_t dx, int32_t dy);
  // index: an entry, -2 entry 0 when nothing has the focus, -1 none.
  void SetFocusEntry(int32_t index);
  int HasFocusEntry();
  // index -2 presses the focused entry; 0, 0x800000 for the special button, -1 nothing.
  int32_t ClickFocusEntry(int32_t index);
  int SetEntryState(int32_t index, int32_t state, int animate);
  void BeginDrag(int32_t x, int32_t y);
  Rect DragTo(int32_t x, int32_t y);
  Rect EndDrag();
  // A press on the track: centres the thumb on the pointer. False when nothing moved.
  bool JumpToPointer(int32_t x, int32_t y, Rect* thumb);
  // Sends base + value to the bar's target.
  void ApplyValue();
  // Moves by a key or a wheel message word; returns base + value (-1 for
  // another key, 0 for less than a notch).
  int32_t OnKey(uint32_t key);
  int32_t OnWheel(uint32_t word);
  // Nonzero when the bar takes keys and the wheel.
  int TakesKeys();
  // Stores the rectangle that clips the hit rectangles: left, top, right, bottom.
  void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

  const ScrollBarDesc* Desc() const { return desc; }
  const ScrollBarEntryDesc* EntryAt(int32_t index) const {
    return index >= 0 && index < kMaxScrollEntries ? entries[index] : nullptr;
  }
  int32_t EntryCount() const;
  GraphicObject* ThumbLayer() const;
  GraphicObject* BarLayer() const;

  int32_t alive = 1;
  int32_t value = 0;  // 0 .. range; the value sent out is base + value
  int32_t base = 0;
  int32_t range = 0;
  int32_t focusEntry = -1;
  int32_t thumbX = 0, thumbY = 0;
  int32_t dragging = 0;
  int32_t pressX = 0, pressY = 0, dragThumbX = 0, dragThumbY = 0;
  int32_t groupId = 0;
  int32_t shown = 0;
  int32_t showArgument = 0;
  int32_t level = 0;
  int32_t clipRect[4] = {0, 0, kScreenWidth, kScreenHeight};  // left, top, right, bottom
  HitRegion* region = nullptr;

 private:
  bool Vertical() const;
  bool Reversed() const;
  void MakeRegion();
  void WriteHit(const Rect& r, int32_t index);
  void PlaceThumb();
  void SetFromOffset(int32_t offset);
  void PutThumbAt(int32_t offset);
  void Clamp();
  void ApplyDefaults();

  ScrollBarDesc* desc = nullptr;
  ScrollBarEntryDesc* entries[kMaxScrollEntries] = {};
};

constexpr int kMaxScrollBars = 16;
extern CScrollBar* g_ScrollBars[kMaxScrollBars];
// Deletes every bar and empties the table.
void FreeScrollBars();
// Deletes the bar of slot n (0 to 15) and empties the slot.
void FreeScrollBar(int32_t n);
// The bar of slot n (0 to 15), made at the context level when the slot is empty.
CScrollBar* MakeScrollBar(int32_t n, int32_t level);

// The save block of a bar: with no writer, its size (196 + 92 per entry);
// else the bytes written.
uint32_t SaveScrollBar(const CScrollBar* bar, ByteWriter* out);
// Reads a saved bar back into a record (the bar itself is never rebuilt from
// it); false for a truncated or malformed block.
struct SavedScrollBar {
  ScrollBarDesc desc;
  int32_t entryCount = 0;
  int32_t indices[kMaxScrollEntries] = {};
  ScrollBarEntryDesc entries[kMaxScrollEntries];
  int32_t shown = 0;
};
bool ReadSavedScrollBar(ByteReader& block, SavedScrollBar* out);
