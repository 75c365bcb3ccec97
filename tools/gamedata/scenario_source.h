// The scenario source: one instruction a line, assembled into the three
// compiled scenario files.
//
//   ; a comment (also "//")
//   .file "sky"              file-name entries in order (numbers from 1)
//   .text "Hello."           a text of "textdata.bin" (UTF-8, stored as GB2312)
//   .word 0x12345678         a word as it stands
//   .last-message-id 7       the header's message count, when not computed
//   .no-terminator           no zero word after the code
//   start:                   a label
//   CreateLayer 1 <sky> 3    a command by its name, or by its opcode number
//   Assign b1[0] 5           operands: numbers, b1[i]..b3[i] variables, reg,
//   JumpIfZero b1[0] @start  $0x... raw words, @label, <file name>, "text"
//
// A number is an immediate operand (-134217728 .. 134217727). A file name or
// text that is not declared is added where it is first used; one that is
// declared already gives its first number or offset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/operand_kind.h"
#include "gamedata/scenario_assembler.h"
#include "gamedata/source_error.h"

namespace gamedata {

// A `<file>` written where a command reads a file, for the checks that the
// game folder holds it.
struct FileUse {
  std::string name;
  uint32_t opcode = 0;
  int line = 0;
  FileKind kind = FileKind::kPicture;  // what the command reads it as
};

// Assembles the source text of the named file; false, with every error found
// (at least one), when the source is bad; warnings let it build. Each file
// operand written as `<name>` goes to fileUses when given. A whole game's
// scenario must also end in an instruction that goes nowhere further, hold
// only message ids the engine takes, and give a decoded operand only raw
// words the decoder reads (an image of any words, a damaged one too, is for
// the tests and the disassembly).
bool AssembleScenarioSource(const std::string& fileName, const std::string& text, ScenarioFiles* out,
                            SourceErrors* errors, std::vector<FileUse>* fileUses = nullptr, bool wholeGame = false);

}  // namespace gamedata
