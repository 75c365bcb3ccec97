#include "vm/interpreter.h"

#include <bit>
#include <cstdio>
#include <unordered_set>

#include "vm/decoded_code.h"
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

// The reason the handler running now gave for its failure.
const char* g_FailureReason;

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
  g_FailureReason = nullptr;
}

bool FailInstruction(const char* reason) {
  g_FailureReason = reason;
  return false;
}

bool IsValidJumpTarget(int64_t offset) {
  return offset >= kScenarioCodeStart && offset < static_cast<int64_t>(g_DecodedCode.imageEnd) && offset % 4 == 0;
}

bool ScriptInstruction::RefuseJump(int64_t) const {
  ReportOnce("jump outside the code from", FindOpcode(opcode), opcode, ip);
  return false;
}

bool JumpCommand(ScriptInstruction& in) { return in.JumpTo(in.args.Raw()); }

namespace {

// Positions where the script stops decode to these; each notes why and ends
// the script by continuing at 0.
bool StopOutsideCode(ScriptInstruction& in) {
  g_ScriptStop = ScriptStop{ScriptStopKind::kOutsideCode, in.ip, 0};
  in.next = 0;
  return true;
}

bool StopAtEndOfCode(ScriptInstruction& in) {
  g_ScriptStop = ScriptStop{ScriptStopKind::kEndOfCode, in.ip, in.opcode};
  in.next = 0;
  return true;
}

bool StopAtUnknownCommand(ScriptInstruction& in) {
  g_ScriptStop = ScriptStop{ScriptStopKind::kUnknownCommand, in.ip, in.opcode};
  in.next = 0;
  return true;
}

// A jump whose target was found to be a position when it was decoded: the
// decoded next offset is the target, so there is nothing left to do.
bool JumpToDecodedTarget(ScriptInstruction&) { return true; }

// An opcode without a row, or a row without a handler: stepped over by its
// length, named once in debug builds.
bool SkipCommand(ScriptInstruction& in) {
  if (kDebugBuild && g_OpcodeReportsOn) {
    const OpcodeDef* def = FindOpcode(in.opcode);
    ReportOnce(def ? "skipped without handler" : "skipped unknown", def, in.opcode, in.ip);
  }
  return true;
}

// What the word at ip makes of the position; ip is a multiple of 4 with a
// whole word of the code space there.
DecodedInstruction DecodeAt(uint32_t ip) {
  const uint32_t end = g_DecodedCode.end;
  if (ip < kScenarioCodeStart) return DecodedInstruction{&StopOutsideCode, 0, ip + 4};
  const uint32_t opcode = CodeWordAt(g_DecodedCode.code + ip);
  const uint32_t len = opcode & 0xFF;
  // Every instruction continues at its start plus its length, whatever its
  // command reads; one that would run past the code ends the script. An
  // instruction of the scenario must end inside the image's own words: one
  // that took the zero word after them would go on into the menu's idle
  // program, which only the menu context enters.
  const uint32_t limit = ip < g_DecodedCode.imageEnd ? g_DecodedCode.imageEnd : end;
  if (opcode == 0 || len > (limit - ip) / 4) return DecodedInstruction{&StopAtEndOfCode, opcode, ip + 4};
  if (len == 0) return DecodedInstruction{&StopAtUnknownCommand, opcode, ip + 4};
  const OpcodeDef* def = FindOpcode(opcode);
  const OpcodeHandler handler = def && def->handler ? def->handler : &SkipCommand;
  // The target cannot change while the table lives: the code space and its
  // size are those of the table. A target that is no position keeps the
  // command, which refuses it each time.
  if (handler == &JumpCommand && len >= 2) {
    const uint32_t target = CodeWordAt(g_DecodedCode.code + ip + 4);
    if (IsValidJumpTarget(target)) return DecodedInstruction{&JumpToDecodedTarget, opcode, target};
  }
  return DecodedInstruction{handler, opcode, ip + 4 * len};
}

// A handler refused its instruction: the script stops there.
[[gnu::cold, gnu::noinline]] uint32_t StopFailed(const ScriptInstruction& in) {
  ReportOnce("stopped by", FindOpcode(in.opcode), in.opcode, in.ip);
  g_ScriptStop = ScriptStop{ScriptStopKind::kFailed, in.ip, in.opcode, g_FailureReason};
  g_FailureReason = nullptr;
  return 0;
}

// Runs a decoded position in the record in, whose wait-state and effect
// pointers are set. The handler may replace the code space or the table, so
// nothing of either is read after it returns.
inline uint32_t Execute(ScriptInstruction& in, const DecodedInstruction& d, uint32_t ip) {
  const uint8_t* code = g_DecodedCode.code;
  const uint32_t next = d.next;
  in.opcode = d.opcode;
  in.next = next;
  in.ip = ip;
  // (A jump decoded to its target reads no operands, so its span is never
  // used.)
  in.args = OperandReader::Span(code + ip + 4, code + next);
  if (!d.handler(in)) [[unlikely]]
    return StopFailed(in);
  return in.next;
}

// A position the table does not cover: no table yet, or no position at all.
[[gnu::noinline]] uint32_t StepOutsideTable(ScriptInstruction& in, uint32_t ip) {
  const uint32_t end = g_DecodedCode.end;
  if (ip % 4 != 0 || ip >= end || end - ip < 4) {
    g_ScriptStop = ScriptStop{ScriptStopKind::kOutsideCode, ip, 0};
    return 0;
  }
  if (EnsureDecodedTable() && ip / 4 < g_DecodedCode.words) {
    DecodedInstruction& d = g_DecodedCode.at[ip / 4];
    if (d.handler == nullptr) d = DecodeAt(ip);
    return Execute(in, d, ip);
  }
  // Without room for a table the position is decoded for this step only.
  const DecodedInstruction d = DecodeAt(ip);
  return Execute(in, d, ip);
}

// One instruction: one load of its decoded position, one call. Inlined into
// the run loop.
inline uint32_t Step(ScriptInstruction& in, uint32_t ip) {
  // Rotating the two low bits to the top makes an offset that is no multiple
  // of 4 larger than any table, so one comparison checks both and gives the
  // entry's index.
  const uint32_t word = std::rotr(ip, 2);
  if (word >= g_DecodedCode.words) [[unlikely]]
    return StepOutsideTable(in, ip);
  DecodedInstruction& d = g_DecodedCode.at[word];
  if (d.handler == nullptr) [[unlikely]]
    d = DecodeAt(ip);
  return Execute(in, d, ip);
}

}  // namespace

uint32_t ExecuteInstruction(uint32_t ip, int32_t* waitState, uint32_t* pendingFx) {
  ScriptInstruction in;
  in.waitState = waitState;
  in.pendingFx = pendingFx;
  return Step(in, ip);
}

int RunScript() {
  if (g_ScriptIP == 0) return 1;
  g_ScriptStop = ScriptStop{};
  // One record for the whole run: each step sets its position and operands.
  ScriptInstruction in;
  in.waitState = &g_WaitState;
  in.pendingFx = &g_PendingFx;
  while (g_WaitState == kWaitRun) {
    g_ScriptIP = Step(in, g_ScriptIP);
    if (g_ScriptIP == 0) return 1;
  }
  return 0;
}
