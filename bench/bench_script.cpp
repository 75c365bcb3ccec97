// Interpreter speed on a tight loop of variable additions, a comparison and a
// conditional jump, reported as instructions per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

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
  std::vector<uint8_t> bytes;
  ByteWriter w(&bytes);
  w.Zeros(32);
  const uint32_t loop = 32;
  const uint32_t words[] = {kOpAdd,  kBank1 | 0, 1,
                            kOpAdd,  kBank1 | 2, kBank1 | 0,
                            kOpAssign, kBank1 | 1, kBank1 | 0,
                            kOpLess, kBank1 | 1, static_cast<uint32_t>(n),
                            kOpJumpIfZero, kBank1 | 1, loop + 4 * 17,
                            kOpJump, loop,
                            kOpHalt, 0};
  for (uint32_t v : words) w.U32(v);
  return bytes;
}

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
