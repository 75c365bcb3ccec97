/*
 * Keeps two separate stacks for the script interpreter: call frames, held in parallel arrays under
 * one count, and heap copies of whole variable banks. Pushing onto a full stack or popping an
 * empty one returns 0. Saving returns the block size and writes only when given a writer, so the
 * same call can measure first. Loading reads through a copy of the caller's reader and advances
 * the real one only on success; loaded frames go on top of those present, while loaded bank copies
 * replace the old ones.
 */
#include "vm/call_stack.h"

#include <cstring>
#include <new>

#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/variable_banks.h"

CallStack g_CallStack;
// The extra last slot stays null, since pushing and loading both stop at kMaxBankSnapshots.
std::unique_ptr<int32_t[]> g_BankSnapshots[kMaxBankSnapshots + 1];
int32_t g_BankSnapshotCount;

namespace {

// Gives the live bank, not a copy; a number outside 1 to 3 gives null, which callers must test.
int32_t* BankOf(int32_t bank) {
  switch (bank) {
    case 1: return g_VarBank1;
    case 2: return g_VarBank2;
    case 3: return g_VarBank3;
    default: return nullptr;
  }
}

void FreeSnapshots() {
  for (auto& s : g_BankSnapshots) s.reset();
  g_BankSnapshotCount = 0;
}

// Frames that a save keeps: the scenario's own frames from the bottom up.
// While the menu context is open its return frame and marker frame, and all
// above them, belong to the menu and are left out.
int32_t SavedFrameCount() {
  int32_t limit = g_CallStack.count;
  for (int32_t i = 0; i < g_CallStack.count; ++i) {
    if (IsMenuMarkerFrame(g_CallStack.returnOffset[i], g_CallStack.waitState[i])) {
      // The menu's return frame lies just below its marker: a marker at index 5 gives a limit of
      // 4, so frames 0 to 3 remain. A marker at index 0 leaves none.
      limit = i > 0 ? i - 1 : 0;
      break;
    }
  }
  // Stops at the first frame of another level, even if level 0 frames follow: levels 0, 0, 1, 0
  // give 2.
  int32_t n = 0;
  while (n < limit && g_CallStack.contextLevel[n] == 0) ++n;
  return n;
}

}  // namespace

int InitCallStack() {
  // Clearing by bytes works only while CallStack holds plain data; an owning member would need a
  // real reset.
  std::memset(&g_CallStack, 0, sizeof(g_CallStack));
  FreeSnapshots();
  return 1;
}

void FreeCallStack() {
  std::memset(&g_CallStack, 0, sizeof(g_CallStack));
  FreeSnapshots();
}

void ClearCallStack() { FreeCallStack(); }

int PushCallFrame(int32_t returnOffset, int32_t waitState, int32_t groupIndex, int32_t level) {
  int32_t i = g_CallStack.count;
  if (i >= kMaxCallFrames) return 0;
  g_CallStack.returnOffset[i] = returnOffset;
  g_CallStack.waitState[i] = waitState;
  g_CallStack.buttonGroup[i] = groupIndex;
  g_CallStack.contextLevel[i] = level;
  g_CallStack.count = i + 1;
  return 1;
}

// An empty stack returns 0 and leaves the outputs unwritten. A frame whose offset is 0 returns 0
// too, so the result alone cannot tell them apart.
int32_t PopCallFrame(int32_t* waitState, int32_t* level, int32_t* groupIndex) {
  if (g_CallStack.count <= 0) return 0;
  int32_t i = --g_CallStack.count;
  int32_t offset = g_CallStack.returnOffset[i];
  if (waitState) *waitState = g_CallStack.waitState[i];
  if (level) *level = g_CallStack.contextLevel[i];
  if (groupIndex) *groupIndex = g_CallStack.buttonGroup[i];
  g_CallStack.returnOffset[i] = g_CallStack.waitState[i] = 0;
  g_CallStack.buttonGroup[i] = g_CallStack.contextLevel[i] = 0;
  return offset;
}

bool GetCallFrame(int32_t i, CallFrame* out) {
  if (i < 0 || i >= g_CallStack.count) return false;
  *out = CallFrame{g_CallStack.returnOffset[i], g_CallStack.waitState[i], g_CallStack.buttonGroup[i],
                   g_CallStack.contextLevel[i]};
  return true;
}

int PushVariableBank(int32_t bank) {
  const int32_t* src = BankOf(bank);
  if (!src || g_BankSnapshotCount >= kMaxBankSnapshots) return 0;
  std::unique_ptr<int32_t[]> copy(new (std::nothrow) int32_t[kVariableBankSize]);
  if (!copy) return 0;
  std::memcpy(copy.get(), src, kBankSnapshotBytes);
  // The count grows only once the copy is complete, so a failed allocation leaves the stack
  // unchanged.
  g_BankSnapshots[g_BankSnapshotCount++] = std::move(copy);
  return 1;
}

int PopVariableBank(int32_t bank) {
  if (g_BankSnapshotCount <= 0) return 0;
  // The copy leaves the stack before the bank is looked up, so an unknown bank still uses it up.
  // Nothing records which bank it came from; the caller must pop in matching order.
  std::unique_ptr<int32_t[]> top = std::move(g_BankSnapshots[--g_BankSnapshotCount]);
  int32_t* dst = BankOf(bank);
  if (!dst) return 0;
  std::memcpy(dst, top.get(), kBankSnapshotBytes);
  return 1;
}

// The level is not written, because the frames counted are all of level 0. Two frames take 4 + 2 *
// 12 = 28 bytes.
uint32_t SaveCallStack(ByteWriter* out) {
  const int32_t n = SavedFrameCount();
  if (out) {
    out->U32(static_cast<uint32_t>(n));
    CallFrame f;
    for (int32_t i = 0; i < n && GetCallFrame(i, &f); ++i) {
      out->I32(f.returnOffset);
      out->I32(f.waitState);
      out->I32(f.buttonGroup);
    }
  }
  return 4 + 12 * static_cast<uint32_t>(n);
}

uint32_t SaveVariableBankStack(ByteWriter* out) {
  const int32_t n = g_BankSnapshotCount;
  if (out) {
    out->U32(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      for (int v = 0; v < kVariableBankSize; ++v) out->I32(g_BankSnapshots[i][v]);
    }
  }
  return 4 + static_cast<uint32_t>(kBankSnapshotBytes) * static_cast<uint32_t>(n);
}

uint32_t LoadCallStack(ByteReader& in) {
  ByteReader r = in;
  uint32_t n = 0;
  // Counts the frames already present, so the pushes below cannot run out of room.
  if (!r.U32(n) || n > static_cast<uint32_t>(kMaxCallFrames - g_CallStack.count)) return 0;
  // With the full length checked here, the reads below need no tests of their own.
  if (!r.Has(static_cast<size_t>(n) * 12)) return 0;
  // Check every frame before taking any, so a bad block changes nothing.
  ByteReader check = r;
  for (uint32_t i = 0; i < n; ++i) {
    int32_t offset = 0, wait = 0, group = 0;
    check.I32(offset);
    check.I32(wait);
    check.I32(group);
    if (!IsValidJumpTarget(offset)) return 0;
  }
  for (uint32_t i = 0; i < n; ++i) {
    int32_t offset = 0, wait = 0, group = 0;
    r.I32(offset);
    r.I32(wait);
    r.I32(group);
    // Level 0 restores what the save left out.
    PushCallFrame(offset, wait, group, 0);
  }
  uint32_t used = 4 + 12 * n;
  in.Skip(used);
  return used;
}

uint32_t LoadVariableBankStack(ByteReader& in) {
  ByteReader r = in;
  uint32_t n = 0;
  if (!r.U32(n) || n > static_cast<uint32_t>(kMaxBankSnapshots)) return 0;
  if (!r.Has(static_cast<size_t>(n) * kBankSnapshotBytes)) return 0;
  // Built aside first, so a failed allocation frees the partial set and keeps the current
  // snapshots.
  std::unique_ptr<int32_t[]> rebuilt[kMaxBankSnapshots];
  for (uint32_t i = 0; i < n; ++i) {
    rebuilt[i].reset(new (std::nothrow) int32_t[kVariableBankSize]);
    if (!rebuilt[i]) return 0;
    for (int v = 0; v < kVariableBankSize; ++v) r.I32(rebuilt[i][v]);
  }
  // Must come before the moves, as it empties every slot.
  FreeSnapshots();
  for (uint32_t i = 0; i < n; ++i) g_BankSnapshots[i] = std::move(rebuilt[i]);
  g_BankSnapshotCount = static_cast<int32_t>(n);
  uint32_t used = 4 + static_cast<uint32_t>(kBankSnapshotBytes) * n;
  in.Skip(used);
  return used;
}
