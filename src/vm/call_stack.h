// The script's call stack and the stack of variable-bank snapshots, with their
// save blocks. Frames hold where a call returns to and the wait state, button
// group and context level to restore.
#pragma once

#include <cstdint>
#include <memory>

#include "core/byte_io.h"
#include "core/capacities.h"
#include "vm/interpreter.h"

constexpr int kMaxCallFrames = 255;
constexpr int kMaxBankSnapshots = 255;
constexpr int kBankSnapshotBytes = kVariableBankSize * 4;
// The frame EnterMenuContext pushes above the return frame; popping it means
// the menu context is over.
constexpr int32_t kMenuMarkerOffset = -1;
inline bool IsMenuMarkerFrame(int32_t returnOffset, int32_t waitState) {
  return returnOffset == kMenuMarkerOffset && waitState == kWaitMenuMarker;
}

// One frame, as the stack's parallel arrays hold it.
struct CallFrame {
  int32_t returnOffset;
  int32_t waitState;
  int32_t buttonGroup;
  int32_t contextLevel;
};

struct CallStack {
  int32_t returnOffset[kMaxCallFrames + 1];
  int32_t waitState[kMaxCallFrames + 1];
  int32_t buttonGroup[kMaxCallFrames + 1];
  int32_t contextLevel[kMaxCallFrames + 1];
  int32_t count;
};

extern CallStack g_CallStack;
extern std::unique_ptr<int32_t[]> g_BankSnapshots[kMaxBankSnapshots + 1];
extern int32_t g_BankSnapshotCount;

int InitCallStack();
void FreeCallStack();
void ClearCallStack();
int PushCallFrame(int32_t returnOffset, int32_t waitState, int32_t groupIndex, int32_t level);
// Returns the popped return offset and stores the frame's other fields; 0 with
// the outputs untouched when the stack is empty.
int32_t PopCallFrame(int32_t* waitState, int32_t* level, int32_t* groupIndex);
// Frame i counted from the bottom; false when there is no such frame.
bool GetCallFrame(int32_t i, CallFrame* out);

int PushVariableBank(int32_t bank);
int PopVariableBank(int32_t bank);

// Save blocks: write into out (null: nothing written) and return the size.
uint32_t SaveCallStack(ByteWriter* out);
uint32_t SaveVariableBankStack(ByteWriter* out);
// Read a block from the remaining bytes of a save; return the bytes read, or
// 0 for a block that is truncated, holds too many entries or a bad offset.
uint32_t LoadCallStack(ByteReader& in);
uint32_t LoadVariableBankStack(ByteReader& in);
