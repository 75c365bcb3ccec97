// Scenario, file-name table and text data parsed from arbitrary bytes, then
// the scenario run for a bounded number of instructions; the last slice is
// also read as the call-stack and snapshot blocks of a save. The first two bytes
// choose where the input is cut into the three files.
#include <cstdint>
#include <cstring>

#include "app/app_state.h"
#include "app/engine_hooks.h"
#include "core/byte_io.h"
#include "script/opcode_groups.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Random code meets a new unknown opcode every few words; naming each one
  // would spend the run writing to stderr.
  SetOpcodeReports(false);
  // The command tables, so that random code reaches the handlers.
  static const int registered = InitOpcodeRegistry();
  (void)registered;
  // Every input starts from the game's start state: what one run left in
  // the banks, lists, tables and windows must not decide how the next one
  // runs (a crash would then need its predecessors to show again).
  ResetEngineState();
  RegisterEngineHooks();
  if (size < 2) return 0;
  const size_t body = size - 2;
  size_t a = data[0] * body / 255, b = data[1] * body / 255;
  if (a > b) std::swap(a, b);
  const uint8_t* p = data + 2;
  ByteReader s(p, a), f(p + a, b - a), t(p + b, body - b);

  ScenarioImage image;
  FileNameTable names;
  TextData text;
  const bool haveImage = ParseScenarioImage(s, &image);
  if (ParseFileNameTable(f, &names) && names.count > 0) {
    if (names.entries.size() != static_cast<size_t>(names.count)) __builtin_trap();
  }
  ParseTextData(t, kTextDataSeed, &text);
  if (!haveImage) return 0;
  SystemDataCounts counts = ComputeSystemDataCounts(image, names);
  if (counts.branchFlags < 1024 || counts.messageIds < 0) __builtin_trap();
  InstallScenario(std::move(image), std::move(names), std::move(text));

  // Every file number and text offset the data can name is either null or a
  // terminated string inside the tables.
  for (int32_t n = -1; n <= g_FileNameTable.count + 1 && n < 64; ++n) {
    const char* v = GetFileNameVariant(1, n);
    if (v && std::strlen(v) > 63) __builtin_trap();
  }
  for (int32_t o = -1; o < static_cast<int32_t>(g_TextData.size) + 2 && o < 256; ++o) {
    const char* x = GetTextData(o);
    if (x) (void)std::strlen(x);
  }
  FindScenarioMarker(1);
  HasOldFormatMarker();

  InitCallStack();
  InitEventHandlerTables();
  // The text slice also stands for the call-stack and snapshot blocks of a save.
  {
    ByteReader block(p + b, body - b);
    uint32_t used = LoadCallStack(block);
    if (used != 0 && (used < 4 || g_CallStack.count > kMaxCallFrames)) __builtin_trap();
    used = LoadVariableBankStack(block);
    if (g_BankSnapshotCount > kMaxBankSnapshots) __builtin_trap();
    InitCallStack();
  }
  g_ContextLevel = 0;
  g_WaitState = kWaitRun;
  g_ScriptIP = kScenarioCodeStart;
  for (int i = 0; i < 4096 && g_ScriptIP != 0; ++i) {
    // Waits are passed straight through so that the run goes on.
    g_WaitState = kWaitRun;
    g_ScriptIP = ExecuteInstruction(g_ScriptIP, &g_WaitState, &g_PendingFx);
  }
  FreeCallStack();
  FreeScenario();
  return 0;
}
