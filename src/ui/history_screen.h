// The history screen of the menu context: each complete history entry becomes
// a line of its own glyphs (re-flowed to the screen's width), optional frame
// and speaker layers and up to two buttons (voice replay, jump back). Its
// settings and layout are kept in the save image. Window thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CButton;
class CTextWindow;
struct GameFont;
struct GlyphContext;
struct TextSpriteD3D;

constexpr int kBacklogLayoutWords = 32;
constexpr int kBacklogScreenSettingsWords = 8;  // six used, saved as eight
constexpr int kBacklogScreenLines = 32;
constexpr int kBacklogButtonDefs = 2;
constexpr int kBacklogLineButtons = 10;
constexpr int kBacklogNameBytes = 64;
// The id a per-entry button reports when it is pressed.
constexpr int32_t kBacklogEntryButtonId = static_cast<int32_t>(0xFF010000u);

// Layout words.
enum BacklogLayoutWord : int {
  kLayoutLeftX = 0,
  kLayoutWidth = 1,
  kLayoutTextPitch = 2,
  kLayoutTextLinePitch = 3,
  kLayoutTextSize = 4,
  kLayoutTextFont = 5,
  kLayoutTextColour = 6,
  kLayoutTextHoverColour = 7,
  kLayoutNamePitch = 8,
  kLayoutNameLinePitch = 9,
  kLayoutNameSize = 10,
  kLayoutNameFont = 11,
  kLayoutNameColour = 12,
  kLayoutNameHoverColour = 13,
  kLayoutMarginLeft = 14,
  kLayoutMarginTop = 15,
  kLayoutMarginRight = 16,
  kLayoutMarginBottom = 17,
  kLayoutNameFlags = 18,
  kLayoutTextFlags = 19,
  kLayoutFixedHeight = 21,
  kLayoutNameX = 22,
  kLayoutNameY = 23,
  kLayoutTextX = 24,
  kLayoutTextY = 25,
  kLayoutClip = 28,  // four words: left, top, right, bottom
};
constexpr uint32_t kNameFieldMask = 0xFFFF;
constexpr uint32_t kNameOnOwnRow = 0xFFFF;  // field value: the text starts on a new row
constexpr uint32_t kNameBrackets = 0x10000;
constexpr uint32_t kNameCentred = 0x1000000;
constexpr uint32_t kStartsAtGivenPoint = 0x80000000u;  // name or text flags
constexpr uint32_t kTextIndentWithoutName = 0x10000;
constexpr uint32_t kTextKeepColumns = 0x100000;
constexpr uint32_t kFixedHeightFlags = 0x80100000u;
constexpr int32_t kFixedHeightMode = 2;

// Settings words.
enum BacklogSettingsWord : int {
  kSettingsMode = 0,
  kSettingsSecond = 1,
  kSettingsOpacity = 2,
  kSettingsScrollBar = 3,
  kSettingsFrameA = 4,
  kSettingsFrameB = 5,
};

extern int32_t g_BacklogLayout[kBacklogLayoutWords];
extern int32_t g_BacklogScreenSettings[kBacklogScreenSettingsWords];
// The scroll-bar slot bound to the history screen (settings word 3).
inline int32_t& g_BacklogScrollBarIndex = g_BacklogScreenSettings[kSettingsScrollBar];
// Settings words [0, count) and layout words [first, first + count), as the
// history commands set them; words past either table are dropped.
void SetBacklogScreenSettings(const int32_t* words, int count);
void SetBacklogLayoutWords(int first, const int32_t* words, int count);
// 0, ruby size, font type, ruby offset; in use while the size is not 0.
extern int32_t g_BacklogRubyStyle[4];

struct BacklogFrameImage {
  char name[kBacklogNameBytes] = {};  // empty: none
  int32_t mode = 0;                   // 0 at the line's top, 1 at its bottom
  float x = 0.0f, y = 0.0f;
};
extern BacklogFrameImage g_BacklogFrameImage;

constexpr int32_t kBacklogVoiceAbility = 1;
constexpr int32_t kBacklogJumpAbility = 2;
struct BacklogButtonDef {
  int32_t inUse = 0;
  int32_t x = 0, y = 0, w = 0, h = 0;  // w, h 0: the line's width, the entry's height
  int32_t flags = 0;                   // bit 0 voice replay (and a recoloured label), bit 1 jump back
  char image[kBacklogNameBytes] = {};
  char disabledImage[kBacklogNameBytes] = {};
  int32_t data = 0;  // the script offset a press runs
};
extern BacklogButtonDef g_BacklogButtonDefs[kBacklogButtonDefs];

// Words 0-19 to their defaults and the ruby style cleared; words 20-31 keep
// their values.
void ResetBacklogLayout();
// Takes the ruby style of a window with ruby on; other windows leave it.
void SetBacklogRubyStyle(const CTextWindow* window);
// A null or empty name clears the setting.
void SetBacklogFrameImage(const char* name, int32_t mode, float x, float y);
void ClearBacklogButtons();
// 0 when both definitions are taken.
int AddBacklogButton(int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags, const char* image,
                     const char* disabledImage, int32_t data);

// The history text box: glyphs of a name and a message laid out in a
// rectangle, moved and recoloured as one.
struct BacklogTextBoxDesc {
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t namePitch = 0, nameLinePitch = 0, nameSize = 0, nameFont = 0;
  int32_t textPitch = 0, textLinePitch = 0, textSize = 0, textFont = 0;
  uint32_t nameColour = 0, textColour = 0, rubyColour = 0;
  uint32_t nameFlags = 0, textFlags = 0;
  int32_t nameX = 0, nameY = 0, textX = 0, textY = 0;
  int32_t layerValue = 0;
};
struct BacklogTextBox {
  BacklogTextBoxDesc d;
  GameFont* nameFont = nullptr;
  GameFont* textFont = nullptr;
  GlyphContext* dc = nullptr;
  int32_t capacity = 0;
  int32_t nameGlyphs = 0;  // glyphs [0, nameGlyphs) are the name's
  int32_t textEnd = 0;     // glyphs [nameGlyphs, textEnd) the text's, the rest ruby
  float nameHalfPitch = 0.0f, textHalfPitch = 0.0f;
  std::vector<TextSpriteD3D*> glyphs;
};

// The height in pixels that an entry of these windows takes on the screen.
int32_t MeasureBacklogEntry(const CTextWindow* nameWindow, const CTextWindow* textWindow, int32_t columns);
BacklogTextBox* CreateBacklogTextBox(const BacklogTextBoxDesc& desc);
// Places the glyphs of the name, the text and the ruby block (may be null, as
// may the style); returns the height used.
int32_t LayoutBacklogEntry(BacklogTextBox* box, int32_t nameLength, const uint8_t* name, int32_t textLength,
                           const uint8_t* text, const uint8_t* rubyBlock, size_t rubyBytes, const int32_t* rubyStyle,
                           int32_t columns);
void ClearBacklogTextBox(BacklogTextBox* box);
void FreeBacklogTextBox(BacklogTextBox* box);
void MoveBacklogTextBoxTo(BacklogTextBox* box, int32_t x, int32_t y);
void MoveBacklogTextBoxBy(BacklogTextBox* box, int32_t dx, int32_t dy);
void SetBacklogTextBoxColors(BacklogTextBox* box, uint32_t nameColour, uint32_t textColour);

// A line of the screen.
struct BacklogLine {
  int32_t sequence = -1;
  int32_t frameLayerId = 0;
  BacklogTextBox* box = nullptr;
  float x = 0.0f, y = 0.0f;
  int32_t width = 0, height = 0;
  int32_t inUse = 0;
  int32_t buttonCount = 0;
  int32_t buttonIds[kBacklogLineButtons] = {};
  int32_t buttonData[kBacklogLineButtons] = {};
  int32_t speakerLayerA = 0, speakerLayerB = 0;
};
extern BacklogLine g_BacklogLines[kBacklogScreenLines];

// What the screen asks of its button group; filled at start-up with the
// group's own operations (tests may put fakes in their place). Without them
// the lines have no buttons.
struct BacklogButtonDesc {
  int32_t noRect = 0;
  const char* picture = nullptr;
  int32_t objectId = 0;  // an existing layer instead of the picture
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t value = 0;
  int32_t id = 0;
};
struct BacklogButtonHooks {
  // The button's index in the group, or -1.
  int32_t (*add)(CButton* group, const BacklogButtonDesc& desc);
  void (*remove)(CButton* group, int32_t index);
  void (*moveBy)(CButton* group, int32_t index, int32_t dx, int32_t dy);
  // The box becomes the button's label with these colours (normal and hover).
  void (*setLabel)(CButton* group, int32_t index, BacklogTextBox* box, uint32_t nameColour, uint32_t nameHover,
                   uint32_t textColour, uint32_t textHover);
  // The group redraws its looks after the page changed.
  void (*refresh)(CButton* group);
};
extern BacklogButtonHooks g_BacklogButtonHooks;
// Fills the hooks with the button groups' own operations.
void RegisterBacklogButtonHooks();

// Builds the screen at scroll position 0 with its buttons in the group at the
// priority base (a context level); the total height + 130, or 0 when there is
// no complete entry.
int32_t OpenBacklogScreen(CButton* buttons, int32_t level);
// Lays out the lines visible at the scroll position (negative: nothing).
void UpdateBacklogScreen(int32_t value, CButton* buttons);
void CloseBacklogScreen();
// Finds the line that owns the button and remembers its entry and the
// button's data; 0 when no line owns it.
int SelectBacklogButton(int32_t buttonId);
// The remembered entry's sequence number (-1 none) and button data.
int32_t GetSelectedBacklogEntry();
int32_t GetSelectedBacklogData();

// Gives the message history the entry heights and the selection.
void RegisterBacklogScreenHooks();
// The start state: the screen closed, no selection, no buttons, no frame
// image, the default layout with words 20-31 at 0, default settings.
void ResetBacklogScreenLayout();
