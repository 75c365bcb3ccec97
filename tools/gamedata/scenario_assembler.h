// Builds the three compiled scenario files in memory: "scenario.dat" with
// instructions, labels and header records, "filename.dat" and the scrambled
// "textdata.bin". The game-data tool and the tests share it. Misuse (an
// operand count that disagrees with the length byte, a value out of range, an
// unbound label) goes to the misuse handler, which the tests turn into a
// failure of the test that wrote it.
//
//   ScenarioAssembler a;
//   Label sub = a.NewLabel();
//   a.Set(Var(1, 0), Imm(5)).Call(sub).End();
//   a.Bind(sub).Add(Var(1, 0), Imm(1)).Return();
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "vm/opcodes.h"

namespace gamedata {

// Receives every misuse report; the default prints it on stderr. Returns the
// handler it replaces.
using AssemblerMisuseHandler = void (*)(const std::string& what);
AssemblerMisuseHandler SetAssemblerMisuseHandler(AssemblerMisuseHandler handler);

struct Label {
  int id = -1;
};

// One operand word, or a word that becomes a label's offset when the
// scenario is built.
struct Operand {
  enum Kind { kWord, kOffset, kImmediateOffset, kRelative };
  Operand(uint32_t w) : word(w) {}                    // NOLINT: plain words read best unadorned
  Operand(int w) : word(static_cast<uint32_t>(w)) {}  // NOLINT
  Operand(Kind k, Label l) : kind(k), label(l.id) {}
  uint32_t word = 0;
  Kind kind = kWord;
  int label = -1;
};

// Operand words of each source.
uint32_t Imm(int32_t value);                             // a number, -2^27 .. 2^27-1
uint32_t Var(int bank, int32_t index);                   // bank 1-3 entry
uint32_t Reg();                                          // the register
uint32_t BadSource(uint32_t source, int32_t field = 0);  // sources 5-15
// A label's byte offset as a raw word, as an immediate operand, or as the
// word count from the end of the instruction (relative jumps).
Operand At(Label l);
Operand AtImm(Label l);
Operand Rel(Label l);

struct ScenarioFiles {
  std::vector<uint8_t> scenario;
  std::vector<uint8_t> filenames;
  std::vector<uint8_t> textdata;
};

// Called with every scenario an assembler builds (the tests read each back
// through its disassembly); returns the previous handler. Null: none.
using AssemblerBuildHandler = void (*)(const ScenarioFiles& files);
AssemblerBuildHandler SetAssemblerBuildHandler(AssemblerBuildHandler handler);

class ScenarioAssembler {
 public:
  ScenarioAssembler();

  // Any instruction; the number of operands must match the length byte.
  ScenarioAssembler& Op(uint32_t opcode, const std::vector<Operand>& operands = {});
  // A command by its name in the engine's tables. Where rows share a name
  // (one command at two lengths), the operand count picks the row. An unknown
  // name, or a count no row of the name takes, is misuse and writes nothing.
  ScenarioAssembler& Cmd(const std::string& name, const std::vector<Operand>& operands = {});
  // A word as it stands (garbage, unknown or truncated instructions).
  ScenarioAssembler& Word(uint32_t raw);

  Label NewLabel();
  ScenarioAssembler& Bind(Label l);
  // Byte offset at which the next word goes.
  uint32_t Here() const { return kCodeStart + 4 * static_cast<uint32_t>(words_.size()); }
  uint32_t OffsetOf(Label l) const;

  // Header records and resume markers.
  ScenarioAssembler& Format(int32_t value) { return Op(kOpScenarioFormat, {value}); }
  ScenarioAssembler& OldFormat() { return Op(kOpOldFormatMarker); }
  ScenarioAssembler& BranchMax(int32_t value) { return Op(kOpBranchFlagCount, {value}); }
  ScenarioAssembler& SavePoint(int32_t id) { return Op(kOpSavePoint, {id}); }
  ScenarioAssembler& Message(int32_t voice, int32_t name, int32_t text, int32_t id, int32_t flags, int32_t slot);

  // Common commands.
  ScenarioAssembler& End() { return Op(kOpEnd); }
  ScenarioAssembler& Halt() { return Op(kOpHalt); }
  ScenarioAssembler& Nop() { return Op(kOpNop); }
  ScenarioAssembler& Jump(Label l) { return Op(kOpJump, {At(l)}); }
  ScenarioAssembler& Call(Label l) { return Op(kOpCall, {At(l)}); }
  ScenarioAssembler& Return() { return Op(kOpReturn); }
  ScenarioAssembler& JumpIfZero(uint32_t value, Label l) { return Op(kOpJumpIfZero, {value, At(l)}); }
  ScenarioAssembler& RelativeJump(Label l) { return Op(kOpRelativeJump, {Rel(l)}); }
  ScenarioAssembler& SetRegister(uint32_t value) { return Op(kOpSetRegister, {value}); }
  ScenarioAssembler& Set(uint32_t target, uint32_t source) { return Op(kOpAssign, {target, source}); }
  ScenarioAssembler& Add(uint32_t target, uint32_t source) { return Op(kOpAdd, {target, source}); }
  ScenarioAssembler& Sub(uint32_t target, uint32_t source) { return Op(kOpSubtract, {target, source}); }
  ScenarioAssembler& Inc(uint32_t target) { return Op(kOpIncrement, {target}); }
  ScenarioAssembler& CmpEq(uint32_t target, uint32_t source) { return Op(kOpEqual, {target, source}); }
  ScenarioAssembler& CmpLess(uint32_t target, uint32_t source) { return Op(kOpLess, {target, source}); }
  ScenarioAssembler& TimedWait(uint32_t ms) { return Op(kOpTimedWait, {ms}); }
  ScenarioAssembler& ClickWait(uint32_t ms) { return Op(kOpClickWait, {ms}); }
  ScenarioAssembler& Mark() { return Op(kOpMark); }
  ScenarioAssembler& WaitSinceMark(uint32_t ms) { return Op(kOpWaitSinceMark, {ms}); }
  ScenarioAssembler& BindHandler(uint32_t slot, Label l) { return Op(kOpBindHandler, {slot, AtImm(l)}); }
  ScenarioAssembler& LevelCall(Label l) { return Op(kOpLevelCall, {AtImm(l)}); }
  ScenarioAssembler& PushBank(int32_t bank) { return Op(kOpPushBank, {Imm(bank)}); }
  ScenarioAssembler& PopBank(int32_t bank) { return Op(kOpPopBank, {Imm(bank)}); }

  // "filename.dat": adds a name and returns its file number (from 1).
  int32_t File(const std::string& name);
  // "textdata.bin": adds a text (raw bytes, zero added) and returns its offset.
  int32_t Text(const std::string& bytes);

  // Header value at offset 12 (message ids - 1); by default the highest id
  // of the Message instructions written.
  void SetLastMessageId(uint32_t id) {
    lastMessageId_ = id;
    explicitLastId_ = true;
  }
  // Leaves out the zero word that normally ends the code.
  void OmitTerminator() { terminator_ = false; }
  // Extra bytes after the last word (an image whose size is not a word multiple).
  void AppendTailBytes(std::vector<uint8_t> bytes) { tail_ = std::move(bytes); }

  ScenarioFiles Build() const;
  // Writes the three files into a game folder (anything with
  // WriteFile(relative path, bytes)).
  template <typename Folder>
  void WriteTo(const Folder& folder) const {
    ScenarioFiles files = Build();
    folder.WriteFile("scenario.dat", files.scenario);
    folder.WriteFile("filename.dat", files.filenames);
    folder.WriteFile("textdata.bin", files.textdata);
  }
  // Number of misuse reports this assembler made.
  int MisuseCount() const { return misuse_; }

  static constexpr uint32_t kCodeStart = 32;

 private:
  struct Fixup {
    size_t word;            // index of the operand word
    size_t instructionEnd;  // word index after its instruction
    Operand::Kind kind;
    int label;
  };
  std::vector<uint32_t> words_;
  std::vector<Fixup> fixups_;
  std::vector<int64_t> labels_;  // word index, -1 while unbound
  std::vector<std::string> files_;
  std::vector<uint8_t> text_;
  std::vector<uint8_t> tail_;
  uint32_t lastMessageId_ = 0;
  bool explicitLastId_ = false;
  bool terminator_ = true;
  mutable int misuse_ = 0;

  void Misuse(const std::string& what) const;
};

}  // namespace gamedata
