// Script-made button groups: up to 255 buttons, each a layer whose ANM tracks
// give its looks, an optional hit rectangle, an id returned when pressed and
// optionally a toggle bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_io.h"
#include "core/capacities.h"
#include "core/rect.h"

struct BacklogTextBox;
struct GraphicObject;
class HitRegion;

constexpr int kMaxButtonGroups = 32;
constexpr int kMaxButtons = 255;
constexpr int kButtonNameChars = 32;
constexpr int32_t kButtonGroupSaveBytes = 10248;
constexpr int32_t kButtonSaveRecordBytes = 40;

// Ids bound to the skip modes and to the auto mode.
constexpr uint32_t kFirstSkipButtonId = 0xFFFF0001u;
constexpr uint32_t kLastSkipButtonId = 0xFFFF0004u;
constexpr uint32_t kAutoButtonId = 0xFFFF0101u;

// Button states.
constexpr int32_t kButtonIdle = 0;
constexpr int32_t kButtonNormal = 1;
constexpr int32_t kButtonHover = 2;
constexpr int32_t kButtonLeave = 3;
constexpr int32_t kButtonPressed = 4;
constexpr int32_t kButtonAppear = 5;
constexpr int32_t kButtonCheck = 6;
constexpr int32_t kButtonChecked = 7;
constexpr int32_t kButtonCheckedHover = 8;
constexpr int32_t kButtonCheckedLeave = 9;
constexpr int32_t kButtonUncheck = 10;

// Entry flags.
constexpr uint32_t kButtonSystemToggle = 0x80000000u;
constexpr uint32_t kButtonCheckedBit = 0x1;

// Active flags.
constexpr int32_t kGroupShown = 0x1;
constexpr int32_t kGroupLocked = 0x2;

// What AddButton takes (and the save record keeps).
struct ButtonDesc {
  int32_t noRect = 0;
  const char* picture = nullptr;  // used when objectId is 0
  int32_t objectId = 0;           // an existing layer to use
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t value = 0;
  int32_t id = 0;
  int32_t toggleValue = 0;
};

struct ButtonEntry {
  int32_t noRect = 0;
  uint32_t flags = 0;
  Rect rect{};
  int32_t value = 0;
  int32_t id = 0;
  int32_t toggleValue = 0;
  GraphicObject* layer = nullptr;
  int32_t state = 0;
  char picture[kButtonNameChars] = {};
  int32_t labelKind = 0;               // 0 none, 1 text window, 2 history text box
  int32_t label = 0;                   // the text window's id
  BacklogTextBox* labelBox = nullptr;  // the history text box (kind 2)
  bool shownWithGroup = false;         // false for a button added after the group was shown
  uint32_t normalColour = 0, hoverColour = 0, normalColour2 = 0, hoverColour2 = 0;
};

// One record of the save block.
struct ButtonSaveRecord {
  int32_t present = 0;
  int32_t noRect = 0;
  int32_t objectId = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t stateWord = 0;
  int32_t id = 0;
  int32_t toggleValue = 0;
};

// The skip and auto mode controllers, which live above the controls; filled
// in when the script commands register.
struct ButtonModeHooks {
  void (*controlSkipMode)(int32_t code, int32_t arg) = nullptr;
  void (*controlAutoMode)(int32_t code, int32_t arg) = nullptr;
};
extern ButtonModeHooks g_ButtonModeHooks;

class CButton {
 public:
  CButton(int32_t groupId, int32_t level, const char* mask);
  virtual ~CButton();
  CButton(const CButton&) = delete;
  CButton& operator=(const CButton&) = delete;

  // index above 254 takes the first free index; a used index is replaced.
  // The index, or -1.
  virtual int32_t AddButton(int32_t index, const ButtonDesc& desc);
  virtual void Show(int32_t argument);
  // A key for the group: returns the pressed button's id or -1; *pressed is
  // set when a press animation started.
  virtual int32_t OnKey(uint32_t key, int32_t* pressed);

  void RemoveButton(int32_t index);
  void ClearButtons();
  // The layer is going away: its buttons go without touching it.
  void RemoveButtonByLayer(GraphicObject* layer);
  // A replaced layer: the buttons follow the new record.
  void RetargetLayer(GraphicObject* from, GraphicObject* to);

  // True when the decision animation has played out.
  int IsDecideAnimDone();
  void Hide();
  void Lock();
  // Stores the rectangle that clips the hit rectangles: left, top, right, bottom.
  void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  int HasHover();
  // index: a button, -2 the first selectable button when none is hovered, -1 none.
  void SetHover(int32_t index);
  void ChangeHover(int32_t oldIndex, int32_t newIndex);
  // index -2 decides the hovered button; returns its id or -1.
  int32_t DecideHover(int32_t index);
  // The pointer left the group: the hovered button's attached children go.
  void DropHoverChildren();
  // The toggle value of a button (0 when absent).
  int32_t GetButtonValue(int32_t index);
  // Shown and not locked.
  int IsActive();
  // The toggle value of the first button with the id (0 when none).
  int32_t FindValueById(int32_t id);

  // Looks. SetButtonState returns the index when an animation started, else -1.
  int32_t SetButtonState(int32_t index, int32_t state, int animate);
  void CheckToggle(int32_t index);
  void UncheckToggle(int32_t index);
  void FlipToggle(int32_t index);
  void RestoreButtonLook(int32_t index);
  void ResetButtonLook(int32_t index);
  int32_t PressButton(int32_t index);

  void MoveButtonTo(int32_t index, int32_t x, int32_t y);
  // index above 254 moves every button.
  void MoveButtonBy(int32_t index, int32_t dx, int32_t dy);
  void SetButtonLabelColours(int32_t index, int32_t kind, int32_t label, uint32_t normal, uint32_t hover,
                             uint32_t normal2, uint32_t hover2);
  // A history text box as the label (kind 2): the name takes normal and
  // hover, the text normal2 and hover2. The box must outlive the button.
  void SetButtonLabelBox(int32_t index, BacklogTextBox* box, uint32_t normal, uint32_t hover, uint32_t normal2,
                         uint32_t hover2);
  // Buttons added to a shown group stay hidden until this shows them; a
  // group not shown yet is shown with its kept argument. A locked group
  // waits for its next Show.
  void Refresh();

  GraphicObject* GetButtonLayer(int32_t index);
  // Centre of the hit rectangle; false without a button.
  bool GetButtonCentre(int32_t index, int32_t* x, int32_t* y);
  ButtonSaveRecord GetButtonDesc(int32_t index);
  const ButtonEntry* Entry(int32_t index) const { return Valid(index) ? entries[index] : nullptr; }
  int32_t ActiveFlags() const { return activeFlags; }
  const char* MaskName() const { return maskName; }

  // What the group does once its decision animation ends (the show
  // argument): 0 delete, 2 hide, 3 lock, other values nothing.
  int32_t afterDecideAction = 0;
  int32_t groupId = 0;
  int32_t level = 0;
  int32_t hover = -1;
  int32_t decided = -1;
  int32_t clipRect[4] = {0, 0, kScreenWidth, kScreenHeight};  // left, top, right, bottom
  HitRegion* region = nullptr;

 private:
  bool Valid(int32_t index) const { return index >= 0 && index < kMaxButtons && entries[index] != nullptr; }
  void WriteHitRect(int32_t index);
  void ShowEntry(int32_t index);
  void BindToggle(int32_t index, int32_t id, bool bind);
  void SetLabelColour(const ButtonEntry& e, bool hovered);
  void FreeEntry(int32_t index, bool layerGoing);
  int32_t NextSelectable(int32_t from, int32_t step);

  ButtonEntry* entries[kMaxButtons] = {};
  int32_t activeFlags = 0;
  char maskName[kButtonNameChars] = {};
};

extern CButton* g_ButtonGroups[kMaxButtonGroups];
// Deletes every group and empties the table.
void FreeButtonGroups();
// Deletes group n (0-31; others are ignored) and empties its entry.
void DeleteButtonGroup(int32_t n);
// Replaces group n (0-31) by a new empty one; null for other numbers.
CButton* ReplaceButtonGroup(int32_t n, int32_t level, const char* mask);

// The save block of a group: with no writer, its size (10248); else the
// bytes written.
uint32_t SaveButtonGroup(CButton* group, ByteWriter* out);
// Checks the whole block, then adds its buttons to the group (their layers
// restored before) and shows or locks it as saved; the bytes read, or 0
// (nothing changed) for a truncated or malformed block.
int32_t RestoreButtonGroup(CButton* group, ByteReader& block);
// The mask name of a saved block (empty for a rectangle list); false when
// the block is too short. The reader is not moved.
bool GetSavedButtonGroupName(const ByteReader& block, char (&name)[kButtonNameChars]);
