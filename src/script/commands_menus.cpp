// Commands of groups 0x0105 (the mouse cursor), 0x0106 (pop-up and slide-in menus) and 0x0107 (hover areas). None
// of them waits; an operand that cannot be decoded stops the script. Cursor commands do nothing before the cursor
// controller exists, except that the idle frames are kept for the system data all the same.
#include <cstddef>
#include <cstdint>
#include <new>

#include "base/main_window_state.h"
#include "script/opcode_groups.h"
#include "system_data/settings.h"
#include "ui/hover_areas.h"
#include "ui/mouse_cursor.h"
#include "ui/popup_menu.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

namespace {

// Reads every operand of the instruction by a shape with one letter a word:
// 'o' a decoded operand, 'r' a raw word. False when an operand cannot be
// decoded. The shape and the values have the same length by their types.
template <size_t N>
bool ReadArgs(ScriptInstruction& in, const char (&shape)[N], int32_t (&out)[N - 1]) {
  for (size_t i = 0; i + 1 < N; ++i) {
    if (shape[i] == 'r') {
      out[i] = in.args.RawInt();
    } else if (!in.args.Int(out[i])) {
      return false;
    }
  }
  return true;
}

const char* FileName(int32_t index) { return index != 0 ? GetFileNameEntry(index) : nullptr; }

// Script-chosen edges wrap in 32 bits rather than overflow.
int32_t Sum(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// --- mouse cursor ---------------------------------------------------------

// Makes the controller afresh, the old one shut down first.
bool Op_CreateMouseCursor(ScriptInstruction&) {
  if (CMouseCursor* cursor = NewMouseCursor()) cursor->SetWindow(g_hWnd);
  return true;
}

bool Op_SkipCursorWord(ScriptInstruction&) { return true; }

// The idle frames are kept even without a controller.
bool Op_SetCursorIdleFrames(ScriptInstruction& in) {
  int32_t a[1];
  if (!ReadArgs(in, "o", a)) return false;
  SetCursorIdleFrames(a[0]);
  if (g_MouseCursor != nullptr) g_MouseCursor->SetIdleFrames(a[0]);
  return true;
}

bool Op_GetCursorIdleFrames(ScriptInstruction&) {
  g_ScriptRegister = g_CursorIdleFrames;
  return true;
}

bool Op_SetCursorGlideSpeed(ScriptInstruction& in) {
  int32_t a[1];
  if (!ReadArgs(in, "o", a)) return false;
  if (g_MouseCursor != nullptr) g_MouseCursor->SetGlideSpeed(a[0]);
  return true;
}

bool Op_SetCursorWaitIcon(ScriptInstruction& in) {
  int32_t a[3];
  if (!ReadArgs(in, "roo", a)) return false;
  if (g_MouseCursor != nullptr) g_MouseCursor->SetWaitIcon(FileName(a[0]), a[1], a[2]);
  return true;
}

// The kind is kept for the system data only while a controller exists; kinds
// other than 0 and 1 change the pointer not at all.
bool Op_SetSystemCursor(ScriptInstruction& in) {
  const int32_t kind = in.args.RawInt();
  if (g_MouseCursor == nullptr) return true;
  SetSystemCursorKind(kind);
  g_MouseCursor->SetSystemCursor(kind);
  return true;
}

// --- pop-up menus ---------------------------------------------------------

// Id -1 deletes every menu; any other id starts again as an empty menu.
bool Op_ResetPopupMenu(ScriptInstruction& in) {
  int32_t a[1];
  if (!ReadArgs(in, "o", a)) return false;
  if (a[0] == -1) {
    DeleteAllPopupMenus();
    return true;
  }
  DeletePopupMenu(a[0]);
  CreatePopupMenu(a[0]);
  return true;
}

// Makes the menu when it does not exist yet.
bool Op_SetPopupMenuBackground(ScriptInstruction& in) {
  int32_t a[6];
  if (!ReadArgs(in, "oroooo", a)) return false;
  CPopupMenu* menu = FindPopupMenu(a[0]);
  if (menu == nullptr) menu = CreatePopupMenu(a[0]);
  if (menu != nullptr) menu->SetBackground(FileName(a[1]), a[2], a[3], a[4], a[5]);
  return true;
}

// An item without a picture is a plain entry without a layer.
bool Op_AddPopupCommandItem(ScriptInstruction& in) {
  int32_t a[10];
  if (!ReadArgs(in, "oooooooror", a)) return false;
  CPopupMenu* menu = FindPopupMenu(a[0]);
  if (menu == nullptr) return true;
  const char* name = FileName(a[7]);
  if (name == nullptr) {
    g_ScriptRegister = menu->SetItemAction(a[1], kPopupPlain, a[6], a[9], 0, a[8]) ? a[1] : -1;
    return true;
  }
  const int32_t index = menu->AddItem(a[1], name, a[2], a[3], a[4], a[5]);
  if (index == -1) return true;
  menu->SetItemAction(index, kPopupCommand, a[6], a[9], 0, a[8]);
  g_ScriptRegister = index;
  return true;
}

bool Op_AddPopupToggleItem(ScriptInstruction& in) {
  int32_t a[11];
  if (!ReadArgs(in, "ooooooororr", a)) return false;
  CPopupMenu* menu = FindPopupMenu(a[0]);
  if (menu == nullptr) {
    g_ScriptRegister = -1;
    return true;
  }
  const int32_t index = menu->AddItem(a[1], FileName(a[7]), a[2], a[3], a[4], a[5]);
  if (index == -1) return true;
  menu->SetItemAction(index, kPopupToggle, a[6], a[9], a[10], a[8]);
  g_ScriptRegister = index;
  return true;
}

bool Op_AddPopupSubMenuItem(ScriptInstruction& in) {
  int32_t a[9];
  if (!ReadArgs(in, "ooooooroo", a)) return false;
  CPopupMenu* menu = FindPopupMenu(a[0]);
  if (menu == nullptr) return true;
  const int32_t index = menu->AddItem(a[1], FileName(a[6]), a[2], a[3], a[4], a[5]);
  if (index == -1) return true;
  menu->SetItemAction(index, kPopupSubMenu, 3, a[8], 0, a[7]);
  g_ScriptRegister = index;
  return true;
}

// In full screen the menus open in their auto-hide variant.
bool Op_OpenPopupMenu(ScriptInstruction& in) {
  int32_t a[1];
  if (!ReadArgs(in, "o", a)) return false;
  const int32_t variant = IsFullScreenSetting() ? 1 : 0;
  if (CPopupMenu* menu = FindPopupMenu(a[0])) menu->Open(variant, nullptr);
  SetAllMenusAutoHide(variant);
  return true;
}

bool Op_ClosePopupMenu(ScriptInstruction& in) {
  int32_t a[1];
  if (!ReadArgs(in, "o", a)) return false;
  if (CPopupMenu* menu = FindPopupMenu(a[0])) menu->Close();
  return true;
}

bool Op_SuspendPopupMenu(ScriptInstruction& in) {
  int32_t a[2];
  if (!ReadArgs(in, "oo", a)) return false;
  if (CPopupMenu* menu = FindPopupMenu(a[0])) menu->Suspend(a[1] != 0);
  return true;
}

bool Op_SetPopupItemEnabled(ScriptInstruction& in) {
  int32_t a[3];
  if (!ReadArgs(in, "ooo", a)) return false;
  if (CPopupMenu* menu = FindPopupMenu(a[0])) menu->SetItemEnabled(a[1], a[2] != 0);
  return true;
}

// --- hover areas ----------------------------------------------------------

// Made at the current context level; an existing key keeps the level it has.
bool Op_SetHoverArea(ScriptInstruction& in) {
  int32_t a[7];
  if (!ReadArgs(in, "ooooorr", a)) return false;
  HoverArea* area = SetHoverArea(a[0], a[1], a[2], Sum(a[1], a[3]), Sum(a[2], a[4]), a[5], a[6], g_ContextLevel);
  g_ScriptRegister = area != nullptr ? a[0] : -1;
  return true;
}

bool Op_DeleteHoverArea(ScriptInstruction& in) {
  int32_t a[1];
  if (!ReadArgs(in, "o", a)) return false;
  DeleteHoverArea(a[0]);
  return true;
}

bool Op_MoveHoverArea(ScriptInstruction& in) {
  int32_t a[3];
  if (!ReadArgs(in, "ooo", a)) return false;
  MoveHoverArea(a[0], a[1], a[2]);
  return true;
}

const OpcodeDef kMouseCursorOps[] = {
    {0x01050001, "CreateMouseCursor", "", &Op_CreateMouseCursor},
    {0x01050102, "SkipCursorWord", "word:raw", &Op_SkipCursorWord},
    {0x01050202, "SetCursorIdleFrames", "frames", &Op_SetCursorIdleFrames},
    {0x01050301, "GetCursorIdleFrames", "", &Op_GetCursorIdleFrames},
    {0x01050402, "SetCursorGlideSpeed", "value", &Op_SetCursorGlideSpeed},
    {0x01050504, "SetCursorWaitIcon", "file:pic delay flags", &Op_SetCursorWaitIcon},
    {0x01051102, "SetSystemCursor", "kind:raw", &Op_SetSystemCursor},
};

const OpcodeDef kPopupMenuOps[] = {
    {0x01060002, "ResetPopupMenu", "id", &Op_ResetPopupMenu},
    {0x01060107, "SetPopupMenuBackground", "id file:pic mode edge-word trigger-line slide-back-line",
     &Op_SetPopupMenuBackground},
    {0x0106020B, "AddPopupCommandItem", "id index x y width height visibility-mask file:pic? hot-key label:label?",
     &Op_AddPopupCommandItem},
    {0x0106030C, "AddPopupToggleItem",
     "id index x y width height visibility-mask file:pic? hot-key label-on:label? label-off:label?",
     &Op_AddPopupToggleItem},
    {0x0106040A, "AddPopupSubMenuItem", "id index x y width height file:pic? hot-key sub-menu-id",
     &Op_AddPopupSubMenuItem},
    {0x01060502, "OpenPopupMenu", "id", &Op_OpenPopupMenu},
    {0x01060602, "ClosePopupMenu", "id", &Op_ClosePopupMenu},
    {0x01060703, "SuspendPopupMenu", "id on", &Op_SuspendPopupMenu},
    {0x01060804, "SetPopupItemEnabled", "id index on", &Op_SetPopupItemEnabled},
};

const OpcodeDef kHoverAreaOps[] = {
    {0x01070008, "SetHoverArea", "key x y width height enter-label:label? leave-label:label?", &Op_SetHoverArea},
    {0x01070102, "DeleteHoverArea", "key", &Op_DeleteHoverArea},
    {0x01070204, "MoveHoverArea", "key dx dy", &Op_MoveHoverArea},
};

}  // namespace

int RegisterMenuCommands() {
  return RegisterOpcodeGroup("mouse cursor", kMouseCursorOps) && RegisterOpcodeGroup("pop-up menus", kPopupMenuOps) &&
         RegisterOpcodeGroup("hover areas", kHoverAreaOps);
}
