// Interpreter speed on a tight loop of variable additions, a comparison and a
// conditional jump, reported as instructions per second and as a ratio to a
// plain switch over the same bytes making the same checks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_cpu.h"
#include "core/byte_io.h"
#include "script/opcode_groups.h"
#include "vm/call_stack.h"
#include "vm/interpreter.h"
#include "vm/opcodes.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

namespace {

constexpr uint32_t kBank1 = 0x10000000;

// v0 += 1; v2 += v0; v1 = v0; v1 = v1 < n; if v1 == 0 goto out; goto loop
std::vector<uint8_t> LoopScenario(int32_t n) {
  // The header starts the vector rather than a ByteWriter::Zeros into an empty
  // one: GCC 12 then sees a move of the (no) bytes after the insertion point to
  // the end of the new block and reports an overflow that cannot happen.
  std::vector<uint8_t> bytes(kScenarioHeaderSize, 0);
  ByteWriter w(&bytes);
  const uint32_t loop = 32;
  const uint32_t words[] = {kOpAdd,
                            kBank1 | 0,
                            1,
                            kOpAdd,
                            kBank1 | 2,
                            kBank1 | 0,
                            kOpAssign,
                            kBank1 | 1,
                            kBank1 | 0,
                            kOpLess,
                            kBank1 | 1,
                            static_cast<uint32_t>(n),
                            kOpJumpIfZero,
                            kBank1 | 1,
                            loop + 4 * 17,
                            kOpJump,
                            loop,
                            kOpHalt,
                            0};
  for (uint32_t v : words) w.U32(v);
  return bytes;
}

// The baseline: one switch over the opcode word, with the checks the
// interpreter makes (instruction inside the code, length, operands read only
// inside the instruction, operand sources and bank bounds, jump targets).
struct SwitchMachine {
  const uint8_t* code;
  uint32_t end;
  int32_t bank[kVariableBankSize];
  int32_t reg = 0;

  int32_t* Slot(uint32_t word) {
    const uint32_t source = word >> 28;
    const int32_t index = static_cast<int32_t>(word << 4) >> 4;
    if (source == 4) return &reg;
    if (source != 1 || index < 0 || index >= kVariableBankSize) return nullptr;
    return &bank[index];
  }
  bool Value(uint32_t word, int32_t* out) {
    if ((word >> 28) == 0) {
      *out = static_cast<int32_t>(word << 4) >> 4;
      return true;
    }
    const int32_t* slot = Slot(word);
    if (!slot) return false;
    *out = *slot;
    return true;
  }
  static bool ValidTarget(uint32_t t, uint32_t end) { return t >= 32 && t < end && t % 4 == 0; }

  // Runs from ip to the halt; false when an instruction fails.
  bool Run(uint32_t ip) {
    for (;;) {
      if (ip < 32 || ip % 4 != 0 || ip >= end || end - ip < 4) return false;
      const uint8_t* at = code + ip;
      const uint32_t op = CodeWordAt(at);
      const uint32_t len = op & 0xFF;
      if (op == 0 || len == 0 || len > (end - ip) / 4) return false;
      auto word = [&](uint32_t k) { return k < len - 1 ? CodeWordAt(at + 4 + 4 * k) : 0u; };
      uint32_t next = ip + 4 * len;
      switch (op) {
        case kOpAdd:
        case kOpAssign:
        case kOpLess: {
          int32_t v;
          if (!Value(word(1), &v)) return false;
          int32_t* t = Slot(word(0));
          if (!t) return false;
          if (op == kOpAdd)
            *t = static_cast<int32_t>(static_cast<uint32_t>(*t) + static_cast<uint32_t>(v));
          else if (op == kOpAssign)
            *t = v;
          else
            *t = *t < v;
          break;
        }
        case kOpJumpIfZero: {
          int32_t v;
          if (!Value(word(0), &v)) return false;
          if (v == 0) {
            if (!ValidTarget(word(1), end)) return false;
            next = word(1);
          }
          break;
        }
        case kOpJump:
          if (!ValidTarget(word(0), end)) return false;
          next = word(0);
          break;
        case kOpHalt: return true;
        default: break;
      }
      ip = next;
    }
  }
};

void BM_InterpreterAgainstSwitch(benchmark::State& state) {
  const int32_t n = 100000;
  std::vector<uint8_t> file = LoopScenario(n);
  ScenarioImage image;
  ByteReader r(file);
  ParseScenarioImage(r, &image);
  InstallScenario(std::move(image), FileNameTable(), TextData());
  InitOpcodeRegistry();
  InitCallStack();
  static SwitchMachine machine;
  machine.code = g_ScenarioData.code.data();
  machine.end = GetScenarioCodeEnd();
  benchsupport::PairedCpuTimer timer;
  for (auto _ : state) {
    timer.Subject([&] {
      g_VarBank1[0] = 0;
      g_WaitState = kWaitRun;
      g_ScriptIP = kScenarioCodeStart;
      RunScript();
      benchmark::DoNotOptimize(g_VarBank1[2]);
    });
    timer.Baseline([&] {
      machine.bank[0] = 0;
      benchmark::DoNotOptimize(machine.Run(kScenarioCodeStart));
      benchmark::DoNotOptimize(machine.bank[2]);
    });
  }
  if (machine.bank[2] != g_VarBank1[2]) state.SkipWithError("the two machines disagree");
  timer.Report(state);
  FreeScenario();
}
BENCHMARK(BM_InterpreterAgainstSwitch)->Unit(benchmark::kMillisecond);

void BM_VariableLoop(benchmark::State& state) {
  const int32_t n = 100000;
  std::vector<uint8_t> file = LoopScenario(n);
  ScenarioImage image;
  ByteReader r(file);
  ParseScenarioImage(r, &image);
  InstallScenario(std::move(image), FileNameTable(), TextData());
  InitOpcodeRegistry();
  InitCallStack();
  uint64_t instructions = 0;
  for (auto _ : state) {
    g_VarBank1[0] = 0;
    g_WaitState = kWaitRun;
    g_ScriptIP = kScenarioCodeStart;
    RunScript();
    instructions += 6ull * n + 1;
    benchmark::DoNotOptimize(g_VarBank1[2]);
  }
  state.counters["instructions/s"] = benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
  FreeScenario();
}
BENCHMARK(BM_VariableLoop)->Unit(benchmark::kMillisecond);

}  // namespace
