#include "vm/interpreter.h"

#include <cstdio>
#include <unordered_set>

#include "vm/opcode_registry.h"
#include "vm/scenario.h"

uint32_t g_ScriptIP;
int32_t g_WaitState;
uint32_t g_PendingFx;
int32_t g_ContextLevel;
int32_t g_WaitDurationMs[kContextLevels];
int32_t g_WaitStartTime[kContextLevels];
int32_t g_MarkTime[kContextLevels];
int32_t g_SelectedButtonGroup;
int32_t g_AutoWaitMs;
int32_t g_EffectSkippable = 1;
int32_t g_SkipMarkShown;
int32_t g_AutoMarkShown;
ScriptStop g_ScriptStop;

namespace {

#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

// Every opcode named since the last reset, so that each one is named once
// however many different ones a scenario meets.
std::unordered_set<uint32_t> g_ReportedOpcodes;
bool g_OpcodeReportsOn = true;

// Debug builds name each opcode that stops or is skipped, once per opcode.
void ReportOnce(const char* what, const OpcodeDef* def, uint32_t opcode, uint32_t ip) {
  if (!kDebugBuild || !g_OpcodeReportsOn) return;
  if (!g_ReportedOpcodes.insert(opcode).second) return;
  if (def && def->name) {
    std::fprintf(stderr, "script: %s %s (0x%08X) at offset %u\n", what, def->name, opcode, ip);
  } else {
    std::fprintf(stderr, "script: %s 0x%08X at offset %u\n", what, opcode, ip);
  }
}

}  // namespace

void SetOpcodeReports(bool on) { g_OpcodeReportsOn = on; }

void ResetOpcodeReports() { g_ReportedOpcodes.clear(); }

void ResetInterpreterState() {
  g_ScriptIP = 0;
  g_WaitState = kWaitRun;
  g_PendingFx = 0;
  g_ContextLevel = 0;
  for (int i = 0; i < kContextLevels; ++i) g_WaitDurationMs[i] = g_WaitStartTime[i] = g_MarkTime[i] = 0;
  g_SelectedButtonGroup = 0;
  g_AutoWaitMs = 0;
  g_EffectSkippable = 1;
  g_SkipMarkShown = 0;
  g_AutoMarkShown = 0;
  g_ScriptStop = ScriptStop{};
}

bool IsValidJumpTarget(int64_t offset) {
  return offset >= kScenarioCodeStart && offset < static_cast<int64_t>(g_ScenarioData.code.size()) && offset % 4 == 0;
}

bool ScriptInstruction::RefuseJump(int64_t) const {
  ReportOnce("jump outside the code from", FindOpcode(opcode), opcode, ip);
  return false;
}

namespace {

// One instruction: checks, lookup, handler. Inlined into the run loop.
inline uint32_t Step(uint32_t ip, int32_t* waitState, uint32_t* pendingFx) {
  // The code space may change under a handler (a scenario load), so it is
  // read afresh each time.
  const uint8_t* code = g_ScenarioData.code.data();
  const uint32_t end = static_cast<uint32_t>(g_ScenarioData.code.size());
  if (ip < kScenarioCodeStart || ip % 4 != 0 || ip >= end || end - ip < 4) [[unlikely]] {
    g_ScriptStop = ScriptStop{ScriptStopKind::kOutsideCode, ip, 0};
    return 0;
  }
  const uint8_t* at = code + ip;
  const uint32_t opcode = CodeWordAt(at);
  const uint32_t len = opcode & 0xFF;
  // Every instruction continues at its start plus its length, whatever its
  // command reads; one that would run past the code ends the script.
  if (opcode == 0 || len > (end - ip) / 4) [[unlikely]] {
    g_ScriptStop = ScriptStop{ScriptStopKind::kEndOfCode, ip, opcode};
    return 0;
  }
  if (len == 0) [[unlikely]] {
    g_ScriptStop = ScriptStop{ScriptStopKind::kUnknownCommand, ip, opcode};
    return 0;
  }
  // The common case reads the handler straight from the table's cell.
  const OpcodeCell& cell = OpcodeCellOf(opcode);
  OpcodeHandler handler = cell.opcode == opcode ? cell.handler : nullptr;
  if (!handler) [[unlikely]] {
    const OpcodeDef* def = FindOpcode(opcode);
    handler = def ? def->handler : nullptr;
    if (!handler) {
      ReportOnce(def ? "skipped without handler" : "skipped unknown", def, opcode, ip);
      return ip + 4 * len;
    }
  }
  ScriptInstruction in;
  in.ip = ip;
  in.opcode = opcode;
  in.next = ip + 4 * len;
  in.args = OperandReader(at + 4, len - 1);
  in.waitState = waitState;
  in.pendingFx = pendingFx;
  if (!handler(in)) [[unlikely]] {
    ReportOnce("stopped by", FindOpcode(opcode), opcode, ip);
    g_ScriptStop = ScriptStop{ScriptStopKind::kFailed, ip, opcode};
    return 0;
  }
  return in.next;
}

}  // namespace

uint32_t ExecuteInstruction(uint32_t ip, int32_t* waitState, uint32_t* pendingFx) {
  return Step(ip, waitState, pendingFx);
}

int RunScript() {
  if (g_ScriptIP == 0) return 1;
  g_ScriptStop = ScriptStop{};
  while (g_WaitState == kWaitRun) {
    g_ScriptIP = Step(g_ScriptIP, &g_WaitState, &g_PendingFx);
    if (g_ScriptIP == 0) return 1;
  }
  return 0;
}
