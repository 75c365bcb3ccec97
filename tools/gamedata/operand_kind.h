// What an operand word of a command means, as the command rows' signatures
// say it (vm/opcode_registry.h): "name" or "name:kind", the kind one of
//   raw    a word used as it stands (no variable is read)
//   addr   a number that may also be a label's offset (a value kept to be
//          jumped to later)
//   var    a word naming a variable (b1[i]..b3[i] or reg)
//   bank   a bank word: its source nibble picks a bank, its index is unused
//   label  a byte offset of the code       rel    words to a label
//   text   an offset into "textdata.bin"
//   pic se voice bgm movie name            a number of "filename.dat", from 1:
//          a picture, a sound effect, a voice, music, a movie, or a name that
//          the engine does not look up as a file (a program, a folder, a
//          voice-table prefix)
// and marked "?" when 0 (or -1) means none, "*" when the word goes through
// the operand decoder, so that a variable may give it.
#pragma once

#include <string>
#include <vector>

namespace gamedata {

enum class OperandKind {
  kNumber,  // a value through the operand evaluator: number, variable or register
  kRaw,
  kVariable,
  kBank,
  kPosition,  // a label
  kRelative,
  kText,
  kFile,
};

enum class FileKind { kNone, kPicture, kSoundEffect, kVoice, kMusic, kMovie, kName };

struct OperandInfo {
  std::string name;
  OperandKind kind = OperandKind::kNumber;
  FileKind file = FileKind::kNone;
  bool noneAllowed = false;   // "?": 0 or -1 stands for none
  bool decoded = false;       // "*" (and every number): a variable may give it
  bool labelAllowed = false;  // "addr": a number or a label
};

// The operands of a signature; false (with the reason) for an unknown kind or
// mark, or a name that is not lower-case words joined by '-'.
bool ParseOperandSignature(const char* signature, std::vector<OperandInfo>* out, std::string* error);

// The signature's own kind word ("number" for a plain name), with its marks.
std::string OperandKindWord(const OperandInfo& info);

}  // namespace gamedata
