// Context levels and their event-handler tables. Level 0 is the scenario;
// the menu context and level calls run above it, each level with its own
// table binding mouse and key events to script offsets.
#pragma once

#include <cstdint>

#include "core/capacities.h"

constexpr int kEventHandlerSlots = 19;

// Slots of an event-handler table.
constexpr int kHandlerLeftUp = 0;  // also Enter
constexpr int kHandlerRightUp = 1;
constexpr int kHandlerMiddleUp = 2;
constexpr int kHandlerLeftKey = 3;
constexpr int kHandlerRightKey = 4;
constexpr int kHandlerUpKey = 5;
constexpr int kHandlerDownKey = 6;
constexpr int kHandlerEscape = 7;
constexpr int kHandlerWheelForward = 8;
constexpr int kHandlerWheelOther = 9;
constexpr int kHandlerXButton1 = 10;
constexpr int kHandlerXButton2 = 11;
constexpr int kHandlerSpace = 14;
constexpr int kHandlerPageUp = 15;
constexpr int kHandlerPageDown = 16;
constexpr int kHandlerHome = 17;
constexpr int kHandlerEnd = 18;

struct EventHandlerTable {
  int32_t slots[kEventHandlerSlots];  // script offsets; 0 = no handler
};

// The five tables in one block (saved whole with the save information).
extern EventHandlerTable g_EventHandlerBlock[kContextLevels];
extern EventHandlerTable* g_EventHandlers[kContextLevels];

void InitEventHandlerTables();
void FreeEventHandlerTables();
// Writes one slot of a level's table; a level or slot outside the tables is
// ignored.
void SetEventHandler(int32_t level, int32_t slot, int32_t offset);
// The handler offset of the current level for a window message (0 when none).
int32_t GetEventHandler(uint32_t message, uint32_t wParam, int32_t lParam, int wheelFlag);

// Enters a script handler: pushes a frame that returns to the current
// position with the current wait state, then runs at offset. -1 with nothing
// changed when the stack is full or offset is no instruction position.
int CallScriptHandler(int32_t offset);
