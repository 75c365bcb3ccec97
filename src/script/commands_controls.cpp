// Commands of groups 0x0101 (the choice menu), 0x0102 (button groups) and
// 0x0104 (scroll bars). New controls are made for the current context level.
// A group or bar number outside the table names nothing, negative ones
// included; only an operand word that cannot be read stops the script.
#include <cstdint>
#include <cstring>

#include "core/multibyte.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "script/group_motions.h"
#include "script/opcode_groups.h"
#include "script/play_modes.h"
#include "system_data/settings.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/mouse_cursor.h"
#include "ui/play_mode_codes.h"
#include "ui/scroll_bar.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/scenario.h"

namespace {

constexpr uint32_t kButtonGroupAllIndex = 255;
constexpr int32_t kScrollOptionKeys = 0x100;
constexpr int32_t kScrollOptionKept = 0x200;
constexpr uint32_t kEntryTopLevelAction = 0x1000000;

// --- reading ---

template <int N>
bool ReadInts(ScriptInstruction& in, int32_t (&values)[N]) {
  for (int32_t& v : values) {
    if (!in.args.Int(v)) return false;
  }
  return true;
}

const char* FileName(int32_t index) { return index != 0 ? GetFileNameEntry(index) : nullptr; }

void CopyName(char (&dst)[kScrollNameChars], const char* src) {
  dst[0] = 0;
  if (src != nullptr) CopyTextBounded(dst, sizeof dst, src);
}

// --- choices ---

// Stores one look into the style words at base: pictures as raw file
// indices, colours and sounds as operands.
bool SetLook(ScriptInstruction& in, int base, bool hoverPicture, bool sounds) {
  const int32_t normal = in.args.RawInt();
  const int32_t hover = hoverPicture ? in.args.RawInt() : 0;
  int32_t colours[3];
  if (!ReadInts(in, colours)) return false;
  int32_t sound[3] = {0, 0, 0};
  if (sounds && !ReadInts(in, sound)) return false;
  const int32_t look[] = {hover, normal, colours[0], colours[1], colours[2], sound[0], sound[1], sound[2]};
  SetChoiceStyleWords(base, look, 8);
  return true;
}

template <int Base, bool Hover, bool Sounds>
bool Op_SetChoiceLook(ScriptInstruction& in) {
  return SetLook(in, Base, Hover, Sounds);
}

ChoiceStyleDesc LookFromStyle(int base) {
  const int32_t* s = &g_ChoiceStyle[base];
  ChoiceStyleDesc d;
  d.hoverPicture = FileName(s[0]);
  d.normalPicture = FileName(s[1]);
  d.normalColour = static_cast<uint32_t>(s[2]);
  d.hoverColour = static_cast<uint32_t>(s[3]);
  d.decideColour = static_cast<uint32_t>(s[4]);
  d.appearSound = FileName(s[5]);
  d.hoverSound = FileName(s[6]);
  d.decideSound = FileName(s[7]);
  return d;
}

// A new empty menu in both looks of the style words.
bool Op_NewChoiceMenu(ScriptInstruction&) {
  NewChoiceMenu()->SetChoiceStyles(LookFromStyle(0), LookFromStyle(kChosenStyleBase));
  return true;
}

// Adds a choice when a menu exists and the text does; the value is where the
// script goes on when it is chosen.
bool AddChoiceFrom(ScriptInstruction& in, bool withFlag) {
  const int32_t textOffset = in.args.RawInt();
  const int32_t value = in.args.RawInt();
  int32_t flag = 0;
  if (withFlag && !in.args.Int(flag)) return false;
  const char* text = GetTextData(textOffset);
  if (g_ChoiceMenu != nullptr && text != nullptr) g_ChoiceMenu->AddChoice(text, value, flag);
  return true;
}

bool Op_AddChoice(ScriptInstruction& in) { return AddChoiceFrom(in, false); }
bool Op_AddChoiceWithBranchFlag(ScriptInstruction& in) { return AddChoiceFrom(in, true); }

int32_t SkipCodeForChoices() {
  return (g_PlayOptions & kPlayChoiceButtonOption) ? kSkipCodeStopAll : kSkipCodeAtChoice;
}

// Shows the menu and waits for a choice.
bool Op_ShowChoices(ScriptInstruction& in) {
  if (g_ChoiceMenu == nullptr) return true;
  ControlSkipMode(SkipCodeForChoices(), 0);
  g_ChoiceMenu->ShowChoices();
  *in.waitState = kWaitChoice;
  return true;
}

bool Op_DeleteChoiceMenu(ScriptInstruction& in) {
  DeleteChoiceMenu();
  if (*in.waitState == kWaitChoice) *in.waitState = kWaitRun;
  return true;
}

// --- button groups ---

CButton* GroupAt(int32_t n) { return n >= 0 && n < kMaxButtonGroups ? g_ButtonGroups[n] : nullptr; }

void ReplaceGroup(int32_t n, const char* mask) { ReplaceButtonGroup(n, g_ContextLevel, mask); }

// Replaces the group by an empty one; 32 or more replaces every existing group.
bool Op_ResetButtonGroup(ScriptInstruction& in) {
  int32_t n;
  if (!in.args.Int(n)) return false;
  if (n >= kMaxButtonGroups) {
    for (int32_t i = 0; i < kMaxButtonGroups; ++i) {
      if (g_ButtonGroups[i] != nullptr) ReplaceGroup(i, nullptr);
    }
  } else if (n >= 0) {
    ReplaceGroup(n, nullptr);
  }
  return true;
}

// An empty group hit through the mask picture's index map; 32 or more
// deletes every group.
bool Op_ResetButtonGroupWithMask(ScriptInstruction& in) {
  int32_t n;
  if (!in.args.Int(n)) return false;
  const char* mask = FileName(in.args.RawInt());
  if (n >= kMaxButtonGroups) {
    FreeButtonGroups();
  } else if (n >= 0) {
    ReplaceGroup(n, mask);
  }
  return true;
}

// A new button's layer joins the running persistent group motion.
void JoinGroupMotion(GraphicObject* layer) {
  if (layer != nullptr && g_ContextLevel == 0 && (g_PendingFx & kPendingPersistentMotion) &&
      g_PersistentGroupMotion != nullptr) {
    ApplyKindGroupMotion(layer);
  }
}

// The group an add command names: made when its slot is empty; 32 or more
// takes the first free slot from 1.
CButton* GroupForAdd(int32_t n) {
  if (n < 0) return nullptr;
  if (n >= kMaxButtonGroups) {
    n = -1;
    for (int32_t i = 1; i < kMaxButtonGroups && n < 0; ++i) {
      if (g_ButtonGroups[i] == nullptr) n = i;
    }
    if (n < 0) return nullptr;
  }
  return g_ButtonGroups[n] != nullptr ? g_ButtonGroups[n] : ReplaceButtonGroup(n, g_ContextLevel, nullptr);
}

void AddTo(CButton* group, int32_t index, const ButtonDesc& d) {
  if (group == nullptr) return;
  const int32_t added = group->AddButton(index, d);
  if (added >= 0) JoinGroupMotion(group->GetButtonLayer(added));
}

// Group, index, rectangle[, value], picture, id[, toggle value].
template <bool Value, bool Toggle>
bool Op_AddButton(ScriptInstruction& in) {
  int32_t n, index, rect[4];
  if (!in.args.Int(n) || !in.args.Int(index) || !ReadInts(in, rect)) return false;
  ButtonDesc d;
  if (Value && !in.args.Int(d.value)) return false;
  d.picture = FileName(in.args.RawInt());
  d.id = in.args.RawInt();
  if (Toggle) d.toggleValue = in.args.RawInt();
  d.left = rect[0];
  d.top = rect[1];
  d.right = rect[2];
  d.bottom = rect[3];
  AddTo(GroupForAdd(n), index, d);
  return true;
}

// Group, index[, value], picture, id: a button without a rectangle in an
// existing group.
template <bool Value>
bool Op_AddButtonWithoutRect(ScriptInstruction& in) {
  int32_t n, index;
  if (!in.args.Int(n) || !in.args.Int(index)) return false;
  ButtonDesc d;
  d.noRect = 1;
  if (Value && !in.args.Int(d.value)) return false;
  d.picture = FileName(in.args.RawInt());
  d.id = in.args.RawInt();
  AddTo(GroupAt(n), index, d);
  return true;
}

// Group 0 waits for its decision; 32 or more shows group 0 with the wait,
// then every other group.
bool Op_ShowButtonGroup(ScriptInstruction& in) {
  int32_t v[2];
  if (!ReadInts(in, v)) return false;
  const int32_t n = v[0], argument = v[1];
  if (n == 0) {
    if (CButton* group = GroupAt(0)) {
      ControlSkipMode(SkipCodeForChoices(), 0);
      group->Show(argument);
      *in.waitState = kWaitButtonGroup;
    }
  } else if (n >= kMaxButtonGroups) {
    if (CButton* group = GroupAt(0)) {
      group->Show(argument);
      *in.waitState = kWaitButtonGroup;
    }
    for (int32_t i = 1; i < kMaxButtonGroups; ++i) {
      if (g_ButtonGroups[i] != nullptr) g_ButtonGroups[i]->Show(argument);
    }
  } else if (CButton* group = GroupAt(n)) {
    group->Show(argument);
  }
  return true;
}

// Hiding group 0 ends a wait for it.
bool Op_HideButtonGroup(ScriptInstruction& in) {
  int32_t n;
  if (!in.args.Int(n)) return false;
  const bool all = n >= kMaxButtonGroups;
  for (int32_t i = 0; i < kMaxButtonGroups; ++i) {
    if ((all || i == n) && g_ButtonGroups[i] != nullptr) {
      g_ButtonGroups[i]->Hide();
      if (i == 0) *in.waitState = kWaitRun;
    }
  }
  return true;
}

// Mode 0 resets the look, 1 restores it, 2 restores it and hovers the button.
bool Op_SetButtonLook(ScriptInstruction& in) {
  int32_t v[3];
  if (!ReadInts(in, v)) return false;
  CButton* group = GroupAt(v[0]);
  if (group == nullptr) return true;
  switch (v[2]) {
    case 0: group->ResetButtonLook(v[1]); break;
    case 1: group->RestoreButtonLook(v[1]); break;
    case 2:
      group->RestoreButtonLook(v[1]);
      group->SetHover(v[1]);
      break;
    default: break;
  }
  return true;
}

bool Op_IsButtonGroupActive(ScriptInstruction& in) {
  int32_t n;
  if (!in.args.Int(n)) return false;
  CButton* group = GroupAt(n);
  g_ScriptRegister = group != nullptr ? group->IsActive() : 0;
  return true;
}

bool Op_ButtonGroupExists(ScriptInstruction& in) {
  int32_t n;
  if (!in.args.Int(n)) return false;
  g_ScriptRegister = GroupAt(n) != nullptr ? 1 : 0;
  return true;
}

bool Op_RemoveButton(ScriptInstruction& in) {
  int32_t v[2];
  if (!ReadInts(in, v)) return false;
  if (CButton* group = GroupAt(v[0])) group->RemoveButton(v[1]);
  return true;
}

bool Op_MoveButtonTo(ScriptInstruction& in) {
  int32_t v[4];
  if (!ReadInts(in, v)) return false;
  if (CButton* group = GroupAt(v[0])) group->MoveButtonTo(v[1], v[2], v[3]);
  return true;
}

// An index of 255 or more moves every button.
bool Op_MoveButtonBy(ScriptInstruction& in) {
  int32_t v[4];
  if (!ReadInts(in, v)) return false;
  CButton* group = GroupAt(v[0]);
  if (group == nullptr || v[1] < 0) return true;
  group->MoveButtonBy(static_cast<uint32_t>(v[1]) >= kButtonGroupAllIndex ? kMaxButtons : v[1], v[2], v[3]);
  return true;
}

bool Op_SetButtonAlpha(ScriptInstruction& in) {
  int32_t v[3];
  if (!ReadInts(in, v)) return false;
  if (CButton* group = GroupAt(v[0])) SetObjectAlpha(group->GetButtonLayer(v[1]), v[2], 1);
  return true;
}

// Glides the pointer to the centre of the button's hit rectangle; nothing
// without a cursor controller or a button.
bool Op_GlideCursorToButton(ScriptInstruction& in) {
  int32_t v[2];
  if (!ReadInts(in, v)) return false;
  CButton* group = GroupAt(v[0]);
  int32_t x = 0, y = 0;
  if (g_MouseCursor != nullptr && group != nullptr && group->GetButtonCentre(v[1], &x, &y)) {
    g_MouseCursor->GlideTo(x, y);
  }
  return true;
}

// A child picture on the button's layer, as the script attaches it.
bool Op_AttachButtonPicture(ScriptInstruction& in) {
  int32_t v[4];
  if (!ReadInts(in, v)) return false;
  CButton* group = GroupAt(v[0]);
  GraphicObject* layer = group != nullptr ? group->GetButtonLayer(v[1]) : nullptr;
  const char* name = GetFileNameEntry(v[2]);
  if (layer != nullptr && name != nullptr)
    CreateObjectFromName(name, 0, layer, static_cast<uint32_t>(v[3]), 1, nullptr);
  return true;
}

bool Op_SetButtonGroupClipRect(ScriptInstruction& in) {
  int32_t v[5];
  if (!ReadInts(in, v)) return false;
  if (CButton* group = GroupAt(v[0])) group->SetClipRect(v[1], v[2], v[3], v[4]);
  return true;
}

// --- scroll bars ---

CScrollBar* BarAt(int32_t n) { return n >= 0 && n < kMaxScrollBars ? g_ScrollBars[n] : nullptr; }

bool Op_DeleteScrollBar(ScriptInstruction& in) {
  int32_t n;
  if (!in.args.Int(n)) return false;
  if (n >= kMaxScrollBars) {
    FreeScrollBars();
  } else if (n >= 0) {
    FreeScrollBar(n);
  }
  return true;
}

// The target word: a variable operand word taken raw for a variable bar, an
// operand for the others.
bool ReadTarget(ScriptInstruction& in, ScrollBarDesc* d) {
  const uint32_t word = in.args.Raw();
  if (d->targetKind == kScrollTargetVariable) {
    d->target = word;
    return true;
  }
  int32_t v;
  if (!EvalOperand(word, &v)) return false;
  d->target = static_cast<uint32_t>(v);
  return true;
}

void CreateBar(int32_t n, const ScrollBarDesc& d) {
  if (n < 0 || n >= kMaxScrollBars) return;
  MakeScrollBar(n, g_ContextLevel)->Create(d);
}

// Bar, bar picture, thumb picture, orientation, target kind, target: the
// positions are measured, range and steps come from the target kind.
bool Op_CreateScrollBar(ScriptInstruction& in) {
  int32_t v[5];
  if (!ReadInts(in, v)) return false;
  ScrollBarDesc d;
  CopyName(d.barPicture, GetFileNameEntry(v[1]));
  CopyName(d.thumbPicture, GetFileNameEntry(v[2]));
  d.orientation = v[3];
  d.targetKind = v[4];
  if (!ReadTarget(in, &d)) return false;
  CreateBar(v[0], d);
  return true;
}

// Everything given: positions, track, thumb rectangle, track length, range,
// steps, orientation and options (low byte the target kind).
bool Op_CreateScrollBarFull(ScriptInstruction& in) {
  int32_t v[22];
  if (!ReadInts(in, v)) return false;
  ScrollBarDesc d;
  CopyName(d.barPicture, GetFileNameEntry(v[1]));
  CopyName(d.thumbPicture, GetFileNameEntry(v[2]));
  d.barX = v[3];
  d.barY = v[4];
  d.track = Rect{v[5], v[6], v[7], v[8]};
  d.zeroX = v[9];
  d.zeroY = v[10];
  d.thumbRect = Rect{v[11], v[12], v[13], v[14]};
  d.trackLength = v[15];
  d.minimum = v[16];
  d.maximum = v[17];
  d.lineStep = v[18];
  d.pageStep = v[19];
  d.orientation = v[20];
  const int32_t options = v[21];
  d.flags = kScrollBarPositionGiven | kScrollThumbPositionGiven | kScrollRangeGiven | kScrollStepsGiven;
  if (options & kScrollOptionKeys) d.flags |= kScrollTakesKeys;
  if (options & kScrollOptionKept) d.flags |= kScrollCommandOption;
  d.targetKind = options & 0xFF;
  if (!ReadTarget(in, &d)) return false;
  CreateBar(v[0], d);
  return true;
}

bool Op_AddScrollBarEntry(ScriptInstruction& in) {
  int32_t v[3];
  if (!ReadInts(in, v)) return false;
  CScrollBar* bar = BarAt(v[0]);
  const char* name = GetFileNameEntry(v[1]);
  if (bar == nullptr || name == nullptr) return true;
  ScrollBarEntryDesc e;
  CopyName(e.picture, name);
  e.action = v[2];
  bar->AddEntry(e);
  return true;
}

// An entry at a position with its rectangle; bit 24 of the action makes its
// layer a registered top-level object.
bool Op_AddScrollBarEntryAt(ScriptInstruction& in) {
  int32_t v[9];
  if (!ReadInts(in, v)) return false;
  CScrollBar* bar = BarAt(v[0]);
  const char* name = GetFileNameEntry(v[1]);
  if (bar == nullptr || name == nullptr) return true;
  ScrollBarEntryDesc e;
  CopyName(e.picture, name);
  e.x = v[2];
  e.y = v[3];
  e.rect = Rect{v[4], v[5], v[6], v[7]};
  uint32_t action = static_cast<uint32_t>(v[8]);
  e.flags = kScrollEntryPlaced;
  if (action & kEntryTopLevelAction) {
    action &= ~kEntryTopLevelAction;
    e.flags |= kScrollEntryTopLevel;
  }
  e.action = static_cast<int32_t>(action);
  bar->AddEntry(e);
  return true;
}

bool Op_ShowScrollBar(ScriptInstruction& in) {
  int32_t n;
  if (!in.args.Int(n)) return false;
  if (CScrollBar* bar = BarAt(n)) bar->Show(1);
  return true;
}

bool Op_HideScrollBar(ScriptInstruction& in) {
  int32_t n;
  if (!in.args.Int(n)) return false;
  if (CScrollBar* bar = BarAt(n)) bar->Hide();
  return true;
}

bool Op_SetScrollBarValue(ScriptInstruction& in) {
  int32_t v[2];
  if (!ReadInts(in, v)) return false;
  if (CScrollBar* bar = BarAt(v[0])) bar->SetValue(v[1]);
  return true;
}

// The register keeps its value when the bar does not exist.
bool Op_IsScrollBarShown(ScriptInstruction& in) {
  int32_t n;
  if (!in.args.Int(n)) return false;
  if (CScrollBar* bar = BarAt(n)) g_ScriptRegister = bar->shown;
  return true;
}

bool Op_MoveScrollBarBy(ScriptInstruction& in) {
  int32_t v[3];
  if (!ReadInts(in, v)) return false;
  if (CScrollBar* bar = BarAt(v[0])) g_ScriptRegister = bar->MoveBy(v[1], v[2]);
  return true;
}

bool Op_SetScrollBarClipRect(ScriptInstruction& in) {
  int32_t v[5];
  if (!ReadInts(in, v)) return false;
  if (CScrollBar* bar = BarAt(v[0])) bar->SetClipRect(v[1], v[2], v[3], v[4]);
  return true;
}

const OpcodeDef kChoiceOps[] = {
    {0x01010005, "SetChoiceLook", "normal-picture:pic? normal-colour hover-colour decide-colour",
     &Op_SetChoiceLook<0, false, false>},
    {0x01010006, "SetChoiceLookWithHover",
     "normal-picture:pic? hover-picture:pic? normal-colour hover-colour decide-colour",
     &Op_SetChoiceLook<0, true, false>},
    {0x01010009, "SetChoiceLookFull",
     "normal-picture:pic? hover-picture:pic? normal-colour hover-colour decide-colour appear-sound:se?* "
     "hover-sound:se?* decide-sound:se?*",
     &Op_SetChoiceLook<0, true, true>},
    {0x01010505, "SetChosenChoiceLook", "normal-picture:pic? normal-colour hover-colour decide-colour",
     &Op_SetChoiceLook<kChosenStyleBase, false, false>},
    {0x01010606, "SetChosenChoiceLookWithHover",
     "normal-picture:pic? hover-picture:pic? normal-colour hover-colour decide-colour",
     &Op_SetChoiceLook<kChosenStyleBase, true, false>},
    {0x01010709, "SetChosenChoiceLookFull",
     "normal-picture:pic? hover-picture:pic? normal-colour hover-colour decide-colour appear-sound:se?* "
     "hover-sound:se?* decide-sound:se?*",
     &Op_SetChoiceLook<kChosenStyleBase, true, true>},
    {0x01010101, "NewChoiceMenu", "", &Op_NewChoiceMenu},
    {0x01010203, "AddChoice", "text-offset:text value:raw", &Op_AddChoice},
    {0x01010804, "AddChoiceWithBranchFlag", "text-offset:text value:raw branch-flag", &Op_AddChoiceWithBranchFlag},
    {0x01010301, "ShowChoices", "", &Op_ShowChoices},
    {0x01010401, "DeleteChoiceMenu", "", &Op_DeleteChoiceMenu},
};

const OpcodeDef kButtonGroupOps[] = {
    {0x01020002, "ResetButtonGroup", "group", &Op_ResetButtonGroup},
    {0x01020603, "ResetButtonGroupWithMask", "group mask-picture:pic", &Op_ResetButtonGroupWithMask},
    {0x01020109, "AddButton", "group index left top right bottom picture:pic? id:raw", &Op_AddButton<false, false>},
    {0x0102010A, "AddButtonWithValue", "group index left top right bottom value picture:pic? id:raw",
     &Op_AddButton<true, false>},
    {0x01020D0B, "AddToggleButton", "group index left top right bottom picture:pic? id:raw toggle-value:raw unused:raw",
     &Op_AddButton<false, true>},
    {0x01020705, "AddButtonWithoutRect", "group index picture:pic? id:raw", &Op_AddButtonWithoutRect<false>},
    {0x01020706, "AddValueButtonWithoutRect", "group index value picture:pic? id:raw", &Op_AddButtonWithoutRect<true>},
    {0x01020203, "ShowButtonGroup", "group show-argument", &Op_ShowButtonGroup},
    {0x01020402, "HideButtonGroup", "group", &Op_HideButtonGroup},
    {0x01020304, "SetButtonLook", "group index mode", &Op_SetButtonLook},
    {0x01020502, "IsButtonGroupActive", "group", &Op_IsButtonGroupActive},
    {0x01020802, "ButtonGroupExists", "group", &Op_ButtonGroupExists},
    {0x01020903, "RemoveButton", "group index", &Op_RemoveButton},
    {0x01020A05, "MoveButtonTo", "group index x y", &Op_MoveButtonTo},
    {0x01020E05, "MoveButtonBy", "group index dx dy", &Op_MoveButtonBy},
    {0x01020B04, "SetButtonAlpha", "group index alpha", &Op_SetButtonAlpha},
    {0x01020C03, "GlideCursorToButton", "group index", &Op_GlideCursorToButton},
    {0x01020F05, "AttachButtonPicture", "group index picture:pic* flags", &Op_AttachButtonPicture},
    {0x01021006, "SetButtonGroupClipRect", "group left top right bottom", &Op_SetButtonGroupClipRect},
};

const OpcodeDef kScrollBarOps[] = {
    {0x01040002, "DeleteScrollBar", "bar", &Op_DeleteScrollBar},
    {0x01040107, "CreateScrollBar", "bar bar-picture:pic* thumb-picture:pic* orientation target-kind target-word",
     &Op_CreateScrollBar},
    {0x01040118, "CreateScrollBarFull",
     "bar bar-picture:pic* thumb-picture:pic* bar-x bar-y track-left track-top track-right track-bottom thumb-x "
     "thumb-y thumb-left thumb-top thumb-right thumb-bottom track-length minimum maximum line-step page-step "
     "orientation options target-word",
     &Op_CreateScrollBarFull},
    {0x01040204, "AddScrollBarEntry", "bar entry-picture:pic* action", &Op_AddScrollBarEntry},
    {0x0104020A, "AddScrollBarEntryAt", "bar entry-picture:pic* x y left top right bottom action",
     &Op_AddScrollBarEntryAt},
    {0x01040302, "ShowScrollBar", "bar", &Op_ShowScrollBar},
    {0x01040402, "HideScrollBar", "bar", &Op_HideScrollBar},
    {0x01040503, "SetScrollBarValue", "bar value", &Op_SetScrollBarValue},
    {0x01040602, "IsScrollBarShown", "bar", &Op_IsScrollBarShown},
    {0x01040704, "MoveScrollBarBy", "bar dx dy", &Op_MoveScrollBarBy},
    {0x01040805, "SetScrollBarClipRect", "bar left top right", &Op_SetScrollBarClipRect},
};

}  // namespace

// The toggle buttons of the skip and auto modes reach their controllers here.
void RegisterButtonModeHooks() {
  g_ButtonModeHooks.controlSkipMode = &ControlSkipMode;
  g_ButtonModeHooks.controlAutoMode = &ControlAutoMode;
}

int RegisterControlCommands() {
  return RegisterOpcodeGroup("choices", kChoiceOps) && RegisterOpcodeGroup("button groups", kButtonGroupOps) &&
         RegisterOpcodeGroup("scroll bars", kScrollBarOps);
}
