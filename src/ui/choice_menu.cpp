/*
 * Builds and runs a menu of choices, each made of a normal picture, an optional hover picture, a
 * line of glyph sprites and a hit rectangle, kept in parallel arrays under one index. The looks
 * must be set before choices are added, since AddChoice takes pictures and colours from them. Each
 * added choice lays out all rows again; ShowChoices then makes them visible and enables the hit
 * region. Keys go through SetHoverChoice and DecideChoice, which share the selection. ClearChoices
 * ends a menu's use: additions and input are refused afterwards.
 */
#include "ui/choice_menu.h"

#include <cstring>

#include "base/glyph_fonts.h"
#include "base/layer_priorities.h"
#include "core/multibyte.h"
#include "core/window_messages.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "sound/sound_requests.h"
#include "system_data/system_data.h"
#include "text/glyph_sprites.h"
#include "ui/hit_regions.h"
#include "ui/mouse_cursor.h"

CTextBrunch* g_ChoiceMenu = nullptr;
int32_t g_ChoiceStyle[kChoiceStyleWords];

namespace {

constexpr int32_t kDefaultGlyphSize = 28;
constexpr int32_t kSoundPanCentre = 3;
constexpr int32_t kSystemSoundGroup = 1;

void CopyName(char (&dst)[kChoiceNameChars], const char* src) {
  dst[0] = 0;
  if (src != nullptr) CopyTextBounded(dst, sizeof dst, src);
}

// Starting from a fresh ChoiceStyle also sets the width and height back to 0, so the next choice
// added measures the new normal picture.
void ApplyDesc(ChoiceStyle* style, const ChoiceStyleDesc& d) {
  *style = ChoiceStyle{};
  style->set = 1;
  CopyName(style->hoverPicture, d.hoverPicture);
  CopyName(style->normalPicture, d.normalPicture);
  style->normalColour = d.normalColour;
  style->hoverColour = d.hoverColour;
  style->decideColour = d.decideColour;
  CopyName(style->hoverSound, d.hoverSound);
  CopyName(style->decideSound, d.decideSound);
}

void SetShown(GraphicObject* layer, bool on) {
  if (layer != nullptr) SetObjectStateBits(layer, on ? 1 : 0, kStateBitGroupShown);
}

int32_t GlyphSize() { return g_DefaultGlyphFont.size > 0 ? g_DefaultGlyphFont.size : kDefaultGlyphSize; }

void Fill4(uint32_t (&out)[4], uint32_t colour) {
  for (uint32_t& c : out) c = colour;
}

}  // namespace

bool IsSelectableState(int32_t state) { return state == 1 || state == 2 || state == 7 || state == 8 || state == -1; }

void ResetChoiceStyle() {
  for (int32_t& w : g_ChoiceStyle) w = 0;
}

void DeleteChoiceMenu() {
  delete g_ChoiceMenu;
  g_ChoiceMenu = nullptr;
}

CTextBrunch* NewChoiceMenu() {
  DeleteChoiceMenu();
  g_ChoiceMenu = new CTextBrunch;
  return g_ChoiceMenu;
}

void SetChoiceStyleWords(int first, const int32_t* words, int count) {
  // The range is tested word by word, so a block that crosses the end is stored in part: first 30
  // with 4 words fills 30 and 31 and drops the other two.
  for (int i = 0; i < count; ++i) {
    if (first + i >= 0 && first + i < kChoiceStyleWords) g_ChoiceStyle[first + i] = words[i];
  }
}

// --- GlyphText ---

void GlyphText::Build(const char* text, uint32_t colour, uint32_t shadow, int32_t layerValue) {
  // A rebuild destroys the old sprites first. Free resets the width but not y, so the new glyphs
  // stand on the row the line was last moved to.
  Free();
  uint32_t colours[4], shadows[4];
  Fill4(colours, colour);
  Fill4(shadows, shadow);
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  int32_t x = 0;
  // The walk stops at the zero byte even after a lone lead byte.
  for (size_t i = 0; i < length;) {
    uint16_t code = static_cast<uint8_t>(text[i]);
    if (IsLeadByteAt(text + i, length - i)) {
      // The first byte goes low and the second high: the bytes 0x81 0x79 become 0x7981.
      code = static_cast<uint16_t>(code | (static_cast<uint8_t>(text[i + 1]) << 8));
      i += 2;
    } else {
      i += 1;
    }
    TextSprite* g = CreateTextSprite(code, colours, shadows, nullptr, 0, 0, layerValue);
    // A character without a sprite takes no room; the next one closes the gap.
    if (g == nullptr) continue;
    SetTextSpritePosition(g, x, y);
    x += g->cellWidth;
    glyphs.push_back(g);
  }
  width = x;
}

void GlyphText::MoveTo(int32_t newY) {
  // Sprites move by a distance, not to a place, so y must always hold the row they stand on now.
  for (TextSprite* g : glyphs) MoveTextSprite(g, 0, newY - y);
  y = newY;
}

void GlyphText::CentreOnScreen() {
  if (glyphs.empty()) return;
  int32_t x = 0, gy = 0;
  // The first glyph's position tells where the line stands now, and all glyphs shift by the same
  // amount, which keeps their spacing. Centring a line twice therefore does not shift it again.
  GetTextSpritePosition(glyphs.front(), &x, &gy);
  const int32_t left = (kScreenWidth - width) / 2;
  for (TextSprite* g : glyphs) MoveTextSprite(g, left - x, 0);
}

void GlyphText::SetColors(uint32_t colour) {
  uint32_t colours[4];
  Fill4(colours, colour);
  for (TextSprite* g : glyphs) SetTextSpriteColors(g, colours);
}

void GlyphText::SetVisible(int32_t on) {
  for (TextSprite* g : glyphs) SetTextSpriteVisible(g, on);
}

void GlyphText::Free() {
  for (TextSprite* g : glyphs) DestroyTextSprite(g);
  glyphs.clear();
  width = 0;
}

// --- CTextBrunch ---

CTextBrunch::CTextBrunch() {
  region = CreateHitRegion(kChoiceHitPriority, 0);
  if (region != nullptr) {
    region->SetType(kRegionRectList, nullptr);
    region->SetOwner(kOwnerChoiceMenu, OwnerOf(this));
    // The region takes no pointer until ShowChoices enables it.
    region->disabled = 1;
  }
  ready = 1;
}

CTextBrunch::~CTextBrunch() {
  HideChoices();
  RemoveOwnerRegions(OwnerOf(this), -1);
  // ClearChoices clears rectangles through this pointer, so it must be null once the owner's
  // regions are removed.
  region = nullptr;
  ClearChoices();
}

GraphicObject* CTextBrunch::NormalLayer(int32_t i) const {
  return Valid(i) ? ResolveObjectHandle(normalLayers[i]) : nullptr;
}

GraphicObject* CTextBrunch::HoverLayer(int32_t i) const {
  return Valid(i) ? ResolveObjectHandle(hoverLayers[i]) : nullptr;
}

void CTextBrunch::SetChoiceStyles(const ChoiceStyleDesc& normal, const ChoiceStyleDesc& chosen) {
  // Choices point at these two members instead of holding copies, so a call made after choices
  // were added changes their hover and decide colours and sounds too.
  ApplyDesc(&normalStyle, normal);
  ApplyDesc(&chosenStyle, chosen);
  CopyName(appearSound, normal.appearSound);
  shown = 0;
}

int32_t CTextBrunch::AddChoiceDefault(const char* text, int32_t value) { return AddChoice(text, value, 0); }

int32_t CTextBrunch::AddChoice(const char* text, int32_t value, int32_t branchFlag) {
  // Refused when 254 choices exist or ClearChoices has run. The answer 0 is also the index of the
  // first choice.
  if (!ready || count >= kMaxChoices) return 0;
  // A game that set no already-chosen look (no picture for it) keeps the
  // normal look for a branch taken before: a look without a picture has no
  // box to draw or to point at.
  ChoiceStyle* look = &normalStyle;
  if (branchFlag != 0 && normalStyle.set && chosenStyle.normalPicture[0] != 0 && IsBranchFlagSet(branchFlag)) {
    look = &chosenStyle;
  }
  const int32_t i = count;
  GlyphText* line = new (std::nothrow) GlyphText;
  if (line == nullptr) return 0;
  texts[i] = text;
  values[i] = value;
  branchFlags[i] = branchFlag;
  styles[i] = look;
  lines[i] = line;
  hoverLayers[i] = {};
  normalLayers[i] = {};
  // Both pictures start hidden. A name that is empty or fails to load leaves a zero handle, and
  // the code that draws the choice then skips that layer.
  if (look->hoverPicture[0] != 0) {
    GraphicObject* o = CreateNamedObjectAt(look->hoverPicture, 0, 0, kChoiceLayerPriority);
    SetShown(o, false);
    if (o != nullptr) hoverLayers[i] = GetObjectHandle(o);
  }
  GraphicObject* normal = nullptr;
  if (look->normalPicture[0] != 0) {
    normal = CreateNamedObjectAt(look->normalPicture, 0, 0, kChoiceLayerPriority);
    SetShown(normal, false);
    if (normal != nullptr) normalLayers[i] = GetObjectHandle(normal);
  }
  // The first choice with a normal picture gives the look its size, and later choices of the same
  // look reuse it.
  if ((look->width == 0 || look->height == 0) && normal != nullptr) {
    GetObjectSize(normal, &look->width, &look->height);
  }
  line->Build(text, look->normalColour, kChoiceShadowColour, 0);
  line->CentreOnScreen();
  line->SetVisible(shown);
  // Count the choice before laying out: Layout stops at count, and the layer lookups answer null
  // for an index that is not below it.
  ++count;
  Layout();
  return count - 1;
}

void CTextBrunch::Layout() {
  for (int32_t i = 0; i < count; ++i) {
    const ChoiceStyle* look = styles[i];
    // Example for row 1 with a look 48 high and glyphs of 28: y is 206 + 48 = 254, the text stands
    // at 254 + (48 - 28) / 2 = 264, and the hit rectangle runs from 263 to 293. The inset leaves a
    // dead strip between rows, so neighbouring rectangles do not touch.
    const int32_t x = (box.right - box.left - look->width) / 2;
    const int32_t y = kChoiceRowTop + kChoiceRowPitch * i;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (GraphicObject* o = HoverLayer(i)) SetObjectPosition(o, fx, fy, 0);
    if (GraphicObject* o = NormalLayer(i)) SetObjectPosition(o, fx, fy, 0);
    lines[i]->MoveTo(y + (look->height - GlyphSize()) / 2);
    rects[i] = Rect{x, y + kChoiceHitInset, x + look->width, y + look->height - kChoiceHitInset};
    if (region != nullptr) region->SetRect(rects[i], i);
  }
}

void CTextBrunch::PlaySound(const char* name) const {
  if (name == nullptr || name[0] == 0) return;
  const int32_t id = LoadSoundEffect(name, -1, kSoundPanCentre, kSystemSoundGroup);
  // A negative id means there is no sound to play; the menu goes on silently.
  if (id >= 0) PlaySoundEffect(id, 0);
}

void CTextBrunch::ShowChoices() {
  if (shown) return;
  for (int32_t i = 0; i < count; ++i) {
    SetShown(NormalLayer(i), true);
    lines[i]->SetVisible(1);
  }
  PlaySound(appearSound);
  // The pointer stays in sight while the choices wait and glides to the first.
  if (g_MouseCursor != nullptr) {
    g_MouseCursor->SetForceVisible(1);
    // rects[0] holds a row only once a choice has been added.
    if (count > 0) {
      const Rect& r = rects[0];
      g_MouseCursor->GlideTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
  }
  if (region != nullptr) region->disabled = 0;
  shown = 1;
}

void CTextBrunch::HideChoices() {
  // Hiding keeps the choices and the selection; only ClearChoices drops them.
  if (!shown) return;
  for (int32_t i = 0; i < count; ++i) {
    SetShown(HoverLayer(i), false);
    SetShown(NormalLayer(i), false);
    lines[i]->SetVisible(0);
  }
  if (g_MouseCursor != nullptr) g_MouseCursor->SetForceVisible(0);
  if (region != nullptr) region->disabled = 1;
  shown = 0;
}

int CTextBrunch::HasSelection() { return selection != -1; }

// The hover picture replaces the normal one where the look has one.
void CTextBrunch::SetLook(int32_t i, bool hovered) {
  // A choice without a hover layer keeps its normal picture, and only its text colour changes. The
  // test of shown keeps a hidden menu's pictures hidden while the selection moves.
  if (GraphicObject* hover = HoverLayer(i)) {
    SetShown(hover, hovered && shown);
    SetShown(NormalLayer(i), !hovered && shown);
  }
  lines[i]->SetColors(hovered ? styles[i]->hoverColour : styles[i]->normalColour);
}

int CTextBrunch::SetHoverChoice(int32_t index) {
  if (!ready) return 0;
  // -2 acts only when nothing is selected, so it cannot take the selection away from a choice.
  if (index == -2) {
    if (selection != -1 || count == 0) return 0;
    index = 0;
  }
  if (index != -1 && !Valid(index)) return 0;
  // Selecting the same choice again succeeds early, so its hover sound is not played over and
  // over.
  if (index == selection) return 1;
  // The old choice gets its normal look back while selection still names it; after the assignment
  // its index would be lost.
  if (Valid(selection)) SetLook(selection, false);
  selection = index;
  if (index == -1) return 1;
  SetLook(index, true);
  PlaySound(styles[index]->hoverSound);
  return 1;
}

int32_t CTextBrunch::DecideChoice(int32_t index) {
  if (!ready) return -1;
  // -1 clears the selection here, and the check below then answers -1. Deciding leaves the menu
  // shown and the choice selected, so hiding it is up to the caller.
  if (index != -2) SetHoverChoice(index);
  if (!Valid(selection)) return -1;
  const int32_t i = selection;
  lines[i]->SetColors(styles[i]->decideColour);
  PlaySound(styles[i]->decideSound);
  SetBranchFlag(branchFlags[i]);
  return values[i];
}

int32_t CTextBrunch::OnKey(uint32_t key) {
  // An empty or hidden menu has nothing to move to.
  if (!ready || count == 0 || !shown) return -1;
  // With nothing selected, the first key only selects choice 0, even when it is Return, so a
  // choice is never decided before it was highlighted.
  if (selection == -1) {
    SetHoverChoice(0);
    return -1;
  }
  switch (key) {
    case VK_RETURN:
    case VK_SPACE: return DecideChoice(-2);
    case VK_LEFT:
    // The selection wraps at both ends: with 3 choices, Up from 0 goes to 2 and Down from 2 goes
    // to 0.
    case VK_UP: SetHoverChoice(selection == 0 ? count - 1 : selection - 1); return -1;
    case VK_RIGHT:
    case VK_DOWN: SetHoverChoice(selection == count - 1 ? 0 : selection + 1); return -1;
    default: return -1;
  }
}

void CTextBrunch::ClearChoices() {
  for (int32_t i = 0; i < count; ++i) {
    if (lines[i] != nullptr) {
      lines[i]->Free();
      delete lines[i];
      lines[i] = nullptr;
    }
    // The layers are looked up before their handles are zeroed and while count still covers them;
    // with count at 0 the lookups would answer null and the pictures would stay behind.
    if (GraphicObject* o = HoverLayer(i)) DeleteObject(o);
    if (GraphicObject* o = NormalLayer(i)) DeleteObject(o);
    hoverLayers[i] = {};
    normalLayers[i] = {};
    if (region != nullptr) region->ClearRect(i);
  }
  count = 0;
  selection = -1;
  ready = 0;
}
