// The choice menu: script-built choices shown as picture rows with a line of
// glyphs each, chosen by pointer or keys. One menu at a time (g_ChoiceMenu).
#pragma once

#include <cstdint>
#include <vector>

#include "base/layer_priorities.h"
#include "core/capacities.h"
#include "core/rect.h"
#include "graphics/graphic_object.h"

class HitRegion;
struct TextSpriteD3D;

constexpr int kMaxChoices = 254;
constexpr int kChoiceSlots = 255;
constexpr int kChoiceNameChars = 32;
constexpr uint32_t kChoiceShadowColour = 0x513974;  // DEFAULT_SHADOW_COLOR
constexpr int32_t kChoiceRowTop = 206;
constexpr int32_t kChoiceRowPitch = 48;
constexpr int32_t kChoiceHitInset = 9;

// The script's choice looks, kept in the save image: 0 hover picture, 1 normal
// picture, 2-4 normal, hover and decide colours, 5-7 appear, hover and decide
// sounds (file-name indices, 0 none); 8-9 font words of other commands;
// 10-17 the same for the already-chosen look. The rest stays 0.
constexpr int kChoiceStyleWords = 32;
constexpr int kChosenStyleBase = 10;
extern int32_t g_ChoiceStyle[kChoiceStyleWords];

// One look of the choices.
struct ChoiceStyle {
  int32_t set = 0;
  char hoverPicture[kChoiceNameChars] = {};
  char normalPicture[kChoiceNameChars] = {};
  int32_t width = 0;  // 0 until the first choice measures the normal picture
  int32_t height = 0;
  uint32_t normalColour = 0;
  uint32_t hoverColour = 0;
  uint32_t decideColour = 0;
  char hoverSound[kChoiceNameChars] = {};
  char decideSound[kChoiceNameChars] = {};
};

// What SetChoiceStyles takes for one look; null names are none.
struct ChoiceStyleDesc {
  const char* hoverPicture = nullptr;
  const char* normalPicture = nullptr;
  uint32_t normalColour = 0;
  uint32_t hoverColour = 0;
  uint32_t decideColour = 0;
  const char* appearSound = nullptr;
  const char* hoverSound = nullptr;
  const char* decideSound = nullptr;
};

// One choice's line of glyph sprites.
struct GlyphText {
  std::vector<TextSpriteD3D*> glyphs;
  int32_t y = 0;
  int32_t width = 0;
  // One glyph per character in the colour with the shadow colour, side by
  // side from x 0 at y 0.
  void Build(const char* text, uint32_t colour, uint32_t shadow, int32_t layerValue);
  void MoveTo(int32_t newY);
  // Centres the line on the screen.
  void CentreOnScreen();
  void SetColors(uint32_t colour);
  void SetVisible(int32_t on);
  void Free();
};

class CTextBrunch {
 public:
  CTextBrunch();
  virtual ~CTextBrunch();
  CTextBrunch(const CTextBrunch&) = delete;
  CTextBrunch& operator=(const CTextBrunch&) = delete;

  // A key for the menu; Return or Space decides the selected choice (its
  // value), arrows move the selection and answer -1.
  virtual int32_t OnKey(uint32_t key);

  void SetChoiceStyles(const ChoiceStyleDesc& normal, const ChoiceStyleDesc& chosen);
  // Adds a choice with its script value; a nonzero branch flag picks the
  // chosen look once the flag is set. The index of the last choice, or 0.
  int32_t AddChoice(const char* text, int32_t value, int32_t branchFlag);
  // A choice without a branch flag.
  int32_t AddChoiceDefault(const char* text, int32_t value);
  void ShowChoices();
  void HideChoices();
  int HasSelection();
  // index: a choice, -2 the first choice when none is selected, -1 none.
  // 0 when the menu is not ready.
  int SetHoverChoice(int32_t index);
  // index -2 decides the selected choice; returns its value or -1.
  int32_t DecideChoice(int32_t index);
  void ClearChoices();

  // Queries for the tests and the input side.
  int32_t Count() const { return count; }
  const Rect& ChoiceRect(int32_t i) const { return rects[i]; }
  GraphicObject* NormalLayer(int32_t i) const;
  GraphicObject* HoverLayer(int32_t i) const;
  const GlyphText* Line(int32_t i) const { return i >= 0 && i < count ? lines[i] : nullptr; }
  const ChoiceStyle* StyleOf(int32_t i) const { return i >= 0 && i < count ? styles[i] : nullptr; }

  Rect box{0, 205, kScreenWidth, 500};
  int32_t ready = 0;
  int32_t selection = -1;
  int32_t shown = 0;
  HitRegion* region = nullptr;

 private:
  bool Valid(int32_t i) const { return i >= 0 && i < count; }
  void Layout();
  void SetLook(int32_t i, bool hovered);
  void PlaySound(const char* name) const;

  const char* texts[kChoiceSlots] = {};
  Rect rects[kChoiceSlots] = {};
  int32_t values[kChoiceSlots] = {};
  GlyphText* lines[kChoiceSlots] = {};
  ObjectHandle hoverLayers[kChoiceSlots] = {};
  ObjectHandle normalLayers[kChoiceSlots] = {};
  ChoiceStyle* styles[kChoiceSlots] = {};
  int32_t branchFlags[kChoiceSlots] = {};
  int32_t count = 0;
  ChoiceStyle normalStyle;
  ChoiceStyle chosenStyle;
  char appearSound[kChoiceNameChars] = {};
};

extern CTextBrunch* g_ChoiceMenu;
void DeleteChoiceMenu();
// A new empty menu in place of the old one, which is deleted.
CTextBrunch* NewChoiceMenu();
// The look words back to 0.
void ResetChoiceStyle();
// Look words [first, first + count); words past the table are dropped.
void SetChoiceStyleWords(int first, const int32_t* words, int count);
// Selectable entry states of the controls: 1, 2, 7, 8 and -1.
bool IsSelectableState(int32_t state);
