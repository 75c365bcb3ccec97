/*
 * Collects instruction words, file names and texts, and lays them out as the three scenario files
 * when built. Instructions go through Op, which appends their words and notes each operand that
 * refers to a label; Build fills those in once the labels have positions, so a label may be used
 * before it is bound. Misuse is reported and assembly goes on. The two handlers are global and
 * shared by all assemblers.
 */
#include "gamedata/scenario_assembler.h"

#include <cstdio>

#include "core/byte_io.h"
#include "gamedata/opcode_names.h"
#include "vm/scenario.h"

namespace gamedata {

namespace {

void PrintMisuse(const std::string& what) { std::fprintf(stderr, "scenario assembler: %s\n", what.c_str()); }

AssemblerMisuseHandler g_MisuseHandler = &PrintMisuse;
AssemblerBuildHandler g_BuildHandler = nullptr;

void Report(const std::string& what) { g_MisuseHandler(what); }

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

}  // namespace

AssemblerMisuseHandler SetAssemblerMisuseHandler(AssemblerMisuseHandler handler) {
  AssemblerMisuseHandler old = g_MisuseHandler;
  // Null restores the printing handler, so the pointer is never null and Report calls it without a
  // test.
  g_MisuseHandler = handler ? handler : &PrintMisuse;
  return old;
}

AssemblerBuildHandler SetAssemblerBuildHandler(AssemblerBuildHandler handler) {
  AssemblerBuildHandler old = g_BuildHandler;
  g_BuildHandler = handler;
  return old;
}

// Const, with a mutable counter, because OffsetOf and Build report from const methods. Reports
// from Imm, Var and BadSource reach the handler directly and are not counted.
void ScenarioAssembler::Misuse(const std::string& what) const {
  ++misuse_;
  Report(what);
}

// The top four bits of an operand word name its source, 0 for a number, so the value keeps 28 bits
// in two's complement: -1 becomes 0x0FFFFFFF.
uint32_t Imm(int32_t value) {
  if (!(value >= -(1 << 27) && value < (1 << 27))) Report("immediate out of range: " + std::to_string(value));
  return static_cast<uint32_t>(value) & 0x0FFFFFFFu;
}

uint32_t Var(int bank, int32_t index) {
  if (!(bank >= 1 && bank <= 3)) Report("bank " + std::to_string(bank));
  // Var(1, 5) gives 0x10000005.
  return (static_cast<uint32_t>(bank) << 28) | (static_cast<uint32_t>(index) & 0x0FFFFFFFu);
}

uint32_t Reg() { return 0x40000000u; }

uint32_t BadSource(uint32_t source, int32_t field) {
  if (!(source >= 5 && source <= 15)) Report("source " + std::to_string(source));
  return (source << 28) | (static_cast<uint32_t>(field) & 0x0FFFFFFFu);
}

Operand At(Label l) { return Operand(Operand::kOffset, l); }
Operand AtImm(Label l) { return Operand(Operand::kImmediateOffset, l); }
Operand Rel(Label l) { return Operand(Operand::kRelative, l); }

// The leading zero byte makes offset 0 the empty text, so the first added text starts at offset 1.
ScenarioAssembler::ScenarioAssembler() { text_.push_back(0); }

ScenarioAssembler& ScenarioAssembler::Cmd(const std::string& name, const std::vector<Operand>& operands) {
  const OpcodeNames& names = OpcodeNames::Engine();
  uint32_t opcode = 0;
  if (names.Find(name, operands.size(), &opcode)) return Op(opcode, operands);
  // The row was not found by count; this second search only chooses between the two messages.
  if (!names.Find(name, &opcode)) {
    Misuse("unknown command '" + name + "'");
  } else {
    Misuse(name + " takes " + std::to_string(static_cast<int>(OpcodeLength(opcode)) - 1) + " operands, not " +
           std::to_string(operands.size()));
  }
  return *this;
}

// A wrong operand count is reported, but the words are still written as given.
ScenarioAssembler& ScenarioAssembler::Op(uint32_t opcode, const std::vector<Operand>& operands) {
  if (OpcodeLength(opcode) != operands.size() + 1) {
    Misuse("opcode " + Hex(opcode) + " takes " + std::to_string(static_cast<int>(OpcodeLength(opcode)) - 1) +
           " operands, not " + std::to_string(operands.size()));
  }
  words_.push_back(opcode);
  // Relative operands count from the end of the whole instruction, so its index is worked out
  // before the operands are appended.
  const size_t end = words_.size() + operands.size();
  for (const Operand& o : operands) {
    if (o.kind != Operand::kWord) fixups_.push_back(Fixup{words_.size(), end, o.kind, o.label});
    words_.push_back(o.word);
  }
  // Tracks the highest id for the header until SetLastMessageId fixes it. Ids are compared as
  // unsigned words.
  if (opcode == kOpMessage && !explicitLastId_ && operands.size() >= 4) {
    uint32_t id = operands[3].word;
    if (id > lastMessageId_) lastMessageId_ = id;
  }
  return *this;
}

ScenarioAssembler& ScenarioAssembler::Word(uint32_t raw) {
  words_.push_back(raw);
  return *this;
}

Label ScenarioAssembler::NewLabel() {
  labels_.push_back(-1);
  return Label{static_cast<int>(labels_.size() - 1)};
}

ScenarioAssembler& ScenarioAssembler::Bind(Label l) {
  if (l.id < 0 || l.id >= static_cast<int>(labels_.size())) {
    Misuse("label that this assembler did not make");
    return *this;
  }
  if (labels_[l.id] != -1) Misuse("label bound twice");
  // Holds the index of the next word to be written, so a label may also stand after the last
  // instruction. Binding again moves the label here.
  labels_[l.id] = static_cast<int64_t>(words_.size());
  return *this;
}

uint32_t ScenarioAssembler::OffsetOf(Label l) const {
  if (l.id < 0 || l.id >= static_cast<int>(labels_.size()) || labels_[l.id] < 0) {
    Misuse("unbound label");
    // Bound labels start at kCodeStart, so 0 is never the offset of one.
    return 0;
  }
  return kCodeStart + 4 * static_cast<uint32_t>(labels_[l.id]);
}

ScenarioAssembler& ScenarioAssembler::Message(int32_t voice, int32_t name, int32_t text, int32_t id, int32_t flags,
                                              int32_t slot) {
  return Op(kOpMessage, {voice, name, text, id, flags, slot});
}

int32_t ScenarioAssembler::File(const std::string& name) {
  if (name.size() > 31u) Misuse("file names hold 31 bytes: " + name);
  files_.push_back(name);
  // The size after the append is the number counted from 1. A repeated name gets a new entry and
  // number.
  return static_cast<int32_t>(files_.size());
}

// After a first text "ab" at offset 1, its two bytes and closing zero put the next one at offset
// 4.
int32_t ScenarioAssembler::Text(const std::string& bytes) {
  int32_t offset = static_cast<int32_t>(text_.size());
  text_.insert(text_.end(), bytes.begin(), bytes.end());
  text_.push_back(0);
  return offset;
}

ScenarioFiles ScenarioAssembler::Build() const {
  // Labels are filled in on a copy, so the assembler can be extended and built again.
  std::vector<uint32_t> code = words_;
  for (const Fixup& f : fixups_) {
    uint32_t target = OffsetOf(Label{f.label});
    switch (f.kind) {
      case Operand::kOffset: code[f.word] = target; break;
      case Operand::kImmediateOffset: code[f.word] = Imm(static_cast<int32_t>(target)); break;
      case Operand::kRelative: {
        // For a one-operand jump at word 0, instructionEnd is 2 and from is 40; a label at word 5
        // has offset 52, giving 3. A label at word 0 gives -2.
        int64_t from = kCodeStart + 4 * static_cast<int64_t>(f.instructionEnd);
        code[f.word] = static_cast<uint32_t>(static_cast<int32_t>((static_cast<int64_t>(target) - from) / 4));
        break;
      }
      case Operand::kWord: break;
    }
  }
  ScenarioFiles out;
  ByteWriter s(&out.scenario);
  // Three zero words, the last message id and 16 zero bytes make up the 32 bytes of kCodeStart;
  // label offsets depend on this size.
  for (int i = 0; i < 3; ++i) s.U32(0);
  s.U32(lastMessageId_);
  s.Zeros(16);
  for (uint32_t w : code) s.U32(w);
  if (terminator_) s.U32(0);
  s.Raw(tail_.data(), tail_.size());

  ByteWriter f(&out.filenames);
  f.Zeros(12);
  f.U32(static_cast<uint32_t>(files_.size()));
  for (const std::string& name : files_) f.FixedString(name, 32);

  out.textdata = text_;
  // XOR undoes itself, so the call that unscrambles the texts when reading also scrambles them
  // here with the same seed.
  XorDescramble(out.textdata.data(), out.textdata.size(), kTextDataSeed);
  if (g_BuildHandler) g_BuildHandler(out);
  return out;
}

}  // namespace gamedata
