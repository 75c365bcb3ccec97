#include "gamedata/scenario_disassembler.h"

#include <cstdio>
#include <map>
#include <set>

#include "core/byte_io.h"
#include "gamedata/game_text.h"
#include "gamedata/opcode_names.h"
#include "vm/scenario.h"

namespace gamedata {

namespace {

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// One character before a text, appended rather than inserted (GCC 12 warns
// falsely about the inserting form at -O3).
std::string Prefixed(char c, const std::string& text) {
  std::string out(1, c);
  out += text;
  return out;
}

int32_t SignExtend28(uint32_t w) {
  return static_cast<int32_t>(w << 4) >> 4;
}

struct Texts {
  std::vector<std::pair<uint32_t, std::string>> list;  // offset, bytes
  std::map<uint32_t, std::string> byOffset;
  std::map<std::string, uint32_t> first;
};

bool ReadHeader(const std::vector<uint8_t>& s, std::vector<uint32_t>* words, uint32_t* lastId, std::string* error) {
  if (s.size() < kScenarioHeaderSize || s.size() % 4 != 0) {
    *error = "scenario.dat is not a header and whole words";
    return false;
  }
  ByteReader r(s);
  for (int i = 0; i < 8; ++i) {
    uint32_t w = 0;
    r.U32(w);
    if (i == 3) {
      *lastId = w;
    } else if (w != 0) {
      *error = "scenario.dat has header words the tool leaves zero";
      return false;
    }
  }
  while (!r.AtEnd()) {
    uint32_t w = 0;
    r.U32(w);
    words->push_back(w);
  }
  return true;
}

bool ReadFileNames(const std::vector<uint8_t>& f, std::vector<std::string>* names, std::string* error) {
  ByteReader r(f);
  uint32_t zero[3] = {}, count = 0;
  if (!r.U32(zero[0]) || !r.U32(zero[1]) || !r.U32(zero[2]) || !r.U32(count) || zero[0] || zero[1] || zero[2] ||
      r.Remaining() != static_cast<size_t>(count) * kFileNameEntrySize) {
    *error = "filename.dat is not a header and whole name entries";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    char field[kFileNameEntrySize];
    r.Bytes(field, sizeof field);
    size_t len = 0;
    while (len < sizeof field && field[len]) ++len;
    bool clean = len > 0 && len < sizeof field;
    for (size_t k = len; clean && k < sizeof field; ++k) clean = field[k] == 0;
    if (!clean) {
      *error = "filename.dat entry " + std::to_string(i + 1) + " is empty or has bytes after its name";
      return false;
    }
    names->emplace_back(field, len);
  }
  return true;
}

bool ReadTexts(const std::vector<uint8_t>& data, Texts* texts, std::string* error) {
  std::vector<uint8_t> plain = data;
  XorDescramble(plain.data(), plain.size(), kTextDataSeed);
  if (plain.empty() || plain[0] != 0 || plain.back() != 0) {
    *error = "textdata.bin does not start with the empty text and end with a zero";
    return false;
  }
  texts->first[std::string()] = 0;
  for (size_t pos = 1; pos < plain.size();) {
    size_t end = pos;
    while (plain[end] != 0) ++end;
    std::string bytes(reinterpret_cast<const char*>(plain.data() + pos), end - pos);
    texts->list.emplace_back(static_cast<uint32_t>(pos), bytes);
    texts->byOffset[static_cast<uint32_t>(pos)] = bytes;
    texts->first.emplace(bytes, static_cast<uint32_t>(pos));
    pos = end + 1;
  }
  return true;
}

// A file name that reads back as the same bytes inside "<...>".
bool PlainFileName(const std::string& name, std::string* shown) {
  std::string quoted = QuoteGameText(name);
  std::string inner = quoted.substr(1, quoted.size() - 2);
  for (char c : inner) {
    if (c == '\\' || c == '>' || c == ' ' || c == ',' || c == ';' || c == '"' || c == '\t') return false;
  }
  if (inner.find("//") != std::string::npos) return false;
  *shown = inner;
  return true;
}

class Disassembler {
 public:
  Disassembler(const std::vector<uint32_t>& code, const std::vector<std::string>& files, const Texts& texts)
      : code_(code), files_(files), texts_(texts) {}

  std::string Run(uint32_t headerLastId, bool terminator);

 private:
  struct Line {
    size_t at;
    size_t words;
    const char* name;  // null for a raw word
  };

  static uint32_t OffsetOf(size_t word) { return kScenarioCodeStart + 4 * static_cast<uint32_t>(word); }
  void FindLines();
  bool LabelTarget(int64_t offset, size_t* word) const;
  std::string LabelName(size_t word) const;
  std::string Number(uint32_t w) const;
  std::string OperandText(uint32_t opcode, size_t operand, size_t instructionEnd, uint32_t w);

  const std::vector<uint32_t>& code_;
  const std::vector<std::string>& files_;
  const Texts& texts_;
  std::vector<Line> lines_;
  std::set<size_t> starts_;
  std::set<size_t> labels_;
  std::map<std::string, int32_t> firstFile_;
};

void Disassembler::FindLines() {
  const OpcodeNames& names = OpcodeNames::Engine();
  for (size_t i = 0; i < code_.size();) {
    const uint32_t w = code_[i];
    const size_t len = OpcodeLength(w);
    const char* name = names.NameOf(w);
    Line line{i, 1, nullptr};
    if (len >= 1 && i + len <= code_.size() && (name || len <= 16)) line = Line{i, len, name ? name : ""};
    lines_.push_back(line);
    starts_.insert(i);
    i += line.words;
  }
  starts_.insert(code_.size());  // a label may stand after the last instruction
}

bool Disassembler::LabelTarget(int64_t offset, size_t* word) const {
  if (offset < kScenarioCodeStart || (offset - kScenarioCodeStart) % 4 != 0) return false;
  const size_t w = static_cast<size_t>((offset - kScenarioCodeStart) / 4);
  if (!starts_.count(w)) return false;
  *word = w;
  return true;
}

std::string Disassembler::LabelName(size_t word) const {
  char buf[24];
  std::snprintf(buf, sizeof buf, "L%04X", OffsetOf(word));
  return buf;
}

std::string Disassembler::Number(uint32_t w) const {
  const uint32_t source = w >> 28;
  const uint32_t field = w & 0x0FFFFFFFu;
  if (source == 0) return std::to_string(SignExtend28(w));
  if (source <= 3 && field <= 1999) return Prefixed('b', std::to_string(source)) + "[" + std::to_string(field) + "]";
  if (w == Reg()) return "reg";
  return Prefixed('$', Hex(w));
}

// Each word is printed in a form that its operand's kind takes back as the
// same word; $word when no other form does.
std::string Disassembler::OperandText(uint32_t opcode, size_t operand, size_t instructionEnd, uint32_t w) {
  const OperandSpec spec = OpcodeNames::Engine().Operand(opcode, operand);
  const bool variable = w >> 28 >= 1 && w >> 28 <= 4 && Number(w)[0] != '$';
  auto none = [&]() -> std::string {
    if (spec.noneAllowed && w == 0) return "0";
    if (spec.noneAllowed && w == Imm(-1)) return "-1";
    if (spec.decoded && variable) return Number(w);
    return Prefixed('$', Hex(w));
  };
  size_t target = 0;
  switch (spec.kind) {
    case OperandKind::kPosition:
      if (LabelTarget(w, &target)) {
        labels_.insert(target);
        return Prefixed('@', LabelName(target));
      }
      return none();
    case OperandKind::kRelative:
      if (LabelTarget(static_cast<int64_t>(OffsetOf(instructionEnd)) + 4 * int64_t{static_cast<int32_t>(w)},
                      &target)) {
        labels_.insert(target);
        return Prefixed('@', LabelName(target));
      }
      return Prefixed('$', Hex(w));  // a plain number would read back as an immediate
    case OperandKind::kFile: {
      if (w == 0 || w > files_.size()) return none();
      const std::string& name = files_[w - 1];
      std::string shown;
      if (firstFile_[name] == static_cast<int32_t>(w) && PlainFileName(name, &shown)) return "<" + shown + ">";
      return none();
    }
    case OperandKind::kText: {
      auto it = texts_.byOffset.find(w);
      if (w == 0) return "\"\"";
      if (it != texts_.byOffset.end() && texts_.first.at(it->second) == w) return QuoteGameText(it->second);
      return none();
    }
    case OperandKind::kVariable: return variable ? Number(w) : Prefixed('$', Hex(w));
    case OperandKind::kRaw:
      if (w >> 28 != 0) return Prefixed('$', Hex(w));  // a raw word reads no variable
      break;
    case OperandKind::kNumber:
    case OperandKind::kBank: break;
  }
  return Number(w);
}

std::string Disassembler::Run(uint32_t headerLastId, bool terminator) {
  for (size_t i = 0; i < files_.size(); ++i) firstFile_.emplace(files_[i], static_cast<int32_t>(i + 1));
  FindLines();
  // Operands first, so that every label is known before the lines are written.
  std::vector<std::string> body;
  uint32_t computedLastId = 0;
  for (const Line& line : lines_) {
    const uint32_t opcode = code_[line.at];
    if (!line.name) {
      body.push_back(".word " + Hex(opcode));
      continue;
    }
    std::string text = *line.name ? line.name : Hex(opcode);
    for (size_t k = 1; k < line.words; ++k) {
      text += Prefixed(' ', OperandText(opcode, k - 1, line.at + line.words, code_[line.at + k]));
    }
    if (opcode == kOpMessage && line.words >= 5 && code_[line.at + 4] > computedLastId) {
      computedLastId = code_[line.at + 4];
    }
    body.push_back(text);
  }
  std::string out = "; scenario disassembled by kesto-build\n";
  if (headerLastId != computedLastId) out += ".last-message-id " + std::to_string(headerLastId) + "\n";
  if (!terminator) out += ".no-terminator\n";
  for (const std::string& name : files_) out += ".file " + QuoteGameText(name) + "\n";
  for (const auto& [offset, bytes] : texts_.list) out += ".text " + QuoteGameText(bytes) + "\n";
  out += "\n";
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (labels_.count(lines_[i].at)) out += LabelName(lines_[i].at) + ":\n";
    out += "  " + body[i] + "\n";
  }
  if (labels_.count(code_.size())) out += LabelName(code_.size()) + ":\n";
  return out;
}

}  // namespace

bool DisassembleScenario(const ScenarioFiles& files, std::string* out, std::string* error) {
  std::vector<uint32_t> code;
  uint32_t lastId = 0;
  std::vector<std::string> names;
  Texts texts;
  if (!ReadHeader(files.scenario, &code, &lastId, error) || !ReadFileNames(files.filenames, &names, error) ||
      !ReadTexts(files.textdata, &texts, error)) {
    return false;
  }
  const bool terminator = !code.empty() && code.back() == 0;
  if (terminator) code.pop_back();
  *out = Disassembler(code, names, texts).Run(lastId, terminator);
  return true;
}

}  // namespace gamedata
