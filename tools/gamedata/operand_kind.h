// What an operand word of a command means.
#pragma once

namespace gamedata {

enum class OperandKind {
  kNumber,    // a value through the operand evaluator: number, variable or register
  kRaw,       // a word used as it stands (no variable is read)
  kPosition,  // a byte offset of the code (a label)
  kRelative,  // words from the end of the instruction to a label
  kFile,      // a number of "filename.dat", from 1 (0: none)
  kText,      // an offset into "textdata.bin"
};

// "number", "raw", "label", "relative label", "file", "text".
const char* OperandKindName(OperandKind kind);

}  // namespace gamedata
