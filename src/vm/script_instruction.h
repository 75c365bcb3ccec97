// One instruction as a command's handler sees it: its bounded operand
// reader, where it stands and where the script goes on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/byte_io.h"
#include "vm/decoded_code.h"
#include "vm/operands.h"
#include "vm/scenario.h"

// Reads the operand words of one instruction. Words past the instruction's
// length read as 0, so a command never reads into the next instruction.
class OperandReader {
 public:
  OperandReader() = default;
  OperandReader(const uint8_t* words, size_t count) : at_(words), end_(words ? words + 4 * count : nullptr) {}
  // The words from first up to end.
  static OperandReader Span(const uint8_t* first, const uint8_t* end) {
    OperandReader r;
    r.at_ = first;
    r.end_ = end;
    return r;
  }

  // The next word as it stands.
  uint32_t Raw() {
    if (at_ == end_) return 0;
    const uint32_t w = CodeWordAt(at_);
    at_ += 4;
    return w;
  }
  // The next two words as they stand, with one bounds check while both lie
  // inside the instruction.
  void Raw(uint32_t& first, uint32_t& second) {
    if (end_ - at_ >= 8) [[likely]] {
      first = CodeWordAt(at_);
      second = CodeWordAt(at_ + 4);
      at_ += 8;
      return;
    }
    first = Raw();
    second = Raw();
  }
  // The next word decoded as an operand; false for an invalid source.
  bool Int(int32_t& out) { return EvalOperand(Raw(), &out) != 0; }
  // The next word as a signed number taken raw.
  int32_t RawInt() { return static_cast<int32_t>(Raw()); }
  size_t WordsLeft() const { return static_cast<size_t>(end_ - at_) / 4; }

 private:
  const uint8_t* at_ = nullptr;
  const uint8_t* end_ = nullptr;
};

// One instruction being executed: where it is, its operands, and where the
// script goes on. A handler that returns false stops the script.
struct ScriptInstruction {
  uint32_t ip = 0;  // offset of the opcode word
  uint32_t opcode = 0;
  uint32_t next = 0;  // the following instruction unless a jump changes it
  OperandReader args;
  int32_t* waitState = nullptr;
  uint32_t* pendingFx = nullptr;

  // Continues at a byte offset of the code space; false (and no jump) for an
  // offset that is no instruction position. The scenario's instructions
  // reach its image only; the menu's idle program after it, which only the
  // engine enters, jumps within itself. Inline: every loop of a script jumps.
  bool JumpTo(int64_t target) {
    const uint32_t limit = ip < g_DecodedCode.imageEnd ? g_DecodedCode.imageEnd : g_DecodedCode.end;
    return GoTo(target, limit);
  }
  // Continues where a call frame returns: the engine pushed it, so it may be
  // the idle program's position that a handler of the menu interrupted.
  bool ReturnTo(int64_t target) { return GoTo(target, g_DecodedCode.end); }
  // Names the refused jump (once per opcode in debug builds); always false.
  bool RefuseJump(int64_t target) const;

 private:
  bool GoTo(int64_t target, uint32_t limit) {
    if (target >= kScenarioCodeStart && target < static_cast<int64_t>(limit) && target % 4 == 0) [[likely]] {
      next = static_cast<uint32_t>(target);
      return true;
    }
    return RefuseJump(target);
  }
};
