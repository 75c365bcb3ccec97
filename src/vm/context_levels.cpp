/*
 * Maps window messages to script offsets through one handler table per context level, and diverts
 * the script into such a handler. InitEventHandlerTables must run first: until it points each
 * level at its table, bindings are dropped and lookups give 0. GetEventHandler reads only the
 * table of g_ContextLevel, with no fallback to a lower level. CallScriptHandler saves the
 * interrupted position on the call stack before moving g_ScriptIP.
 */
#include "vm/context_levels.h"

#include <cstring>

#include "core/window_messages.h"
#include "vm/call_stack.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"

EventHandlerTable g_EventHandlerBlock[kContextLevels];
EventHandlerTable* g_EventHandlers[kContextLevels];

namespace {

int SlotOfKey(uint32_t key) {
  switch (key) {
    case VK_RETURN: return kHandlerLeftUp;
    case VK_LEFT: return kHandlerLeftKey;
    case VK_RIGHT: return kHandlerRightKey;
    case VK_UP: return kHandlerUpKey;
    case VK_DOWN: return kHandlerDownKey;
    case VK_ESCAPE: return kHandlerEscape;
    case VK_SPACE: return kHandlerSpace;
    case VK_PRIOR: return kHandlerPageUp;
    case VK_NEXT: return kHandlerPageDown;
    case VK_HOME: return kHandlerHome;
    case VK_END: return kHandlerEnd;
    default: return -1;
  }
}

// The slot an event selects, or -1 for events that no slot takes.
int SlotOfEvent(uint32_t message, uint32_t wParam, int wheelFlag) {
  switch (message) {
    case WM_LBUTTONUP: return kHandlerLeftUp;
    case WM_RBUTTONUP: return kHandlerRightUp;
    case WM_MBUTTONUP: return kHandlerMiddleUp;
    case WM_KEYUP: return SlotOfKey(wParam);
    case WM_MOUSEWHEEL: {
      if (!wheelFlag) return -1;
      // Forward by at least one notch takes slot 8; anything else slot 9.
      int delta = static_cast<int16_t>(wParam >> 16);
      // Division truncates toward zero: a delta of 120 gives -1 and slot 8, while 60 gives 0 and
      // so slot 9, like a backward turn.
      int notches = -(delta / 120);
      return notches < 0 ? kHandlerWheelForward : kHandlerWheelOther;
    }
    case WM_XBUTTONUP:
      if (wParam == 0x10000) return kHandlerXButton1;
      if (wParam == 0x20000) return kHandlerXButton2;
      return -1;
    default: return -1;
  }
}

}  // namespace

void InitEventHandlerTables() {
  std::memset(g_EventHandlerBlock, 0, sizeof(g_EventHandlerBlock));
  for (int i = 0; i < kContextLevels; ++i) g_EventHandlers[i] = &g_EventHandlerBlock[i];
}

void FreeEventHandlerTables() {
  std::memset(g_EventHandlerBlock, 0, sizeof(g_EventHandlerBlock));
  for (auto& t : g_EventHandlers) t = nullptr;
}

// The offset is stored unchecked; CallScriptHandler validates it when the handler is entered.
// Storing 0 unbinds the slot.
void SetEventHandler(int32_t level, int32_t slot, int32_t offset) {
  if (level < 0 || level >= kContextLevels || slot < 0 || slot >= kEventHandlerSlots) return;
  if (!g_EventHandlers[level]) return;
  g_EventHandlers[level]->slots[slot] = offset;
}

int32_t GetEventHandler(uint32_t message, uint32_t wParam, int32_t /*lParam*/, int wheelFlag) {
  if (g_ContextLevel < 0 || g_ContextLevel >= kContextLevels) return 0;
  const EventHandlerTable* table = g_EventHandlers[g_ContextLevel];
  int slot = SlotOfEvent(message, wParam, wheelFlag);
  if (!table || slot < 0) return 0;
  return table->slots[slot];
}

int CallScriptHandler(int32_t offset) {
  if (!IsValidJumpTarget(offset)) return -1;
  // The frame must be pushed while the globals still hold the interrupted position and wait. The
  // target is checked before this, so a bad offset leaves no stray frame.
  if (!PushCallFrame(static_cast<int32_t>(g_ScriptIP), g_WaitState, g_SelectedButtonGroup, g_ContextLevel)) {
    return -1;
  }
  g_ScriptIP = static_cast<uint32_t>(offset);
  // RunScript executes instructions only in this state; the wait just saved would otherwise keep
  // the handler from starting.
  g_WaitState = kWaitRun;
  return 0;
}
