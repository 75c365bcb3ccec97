#include "gamedata/scenario_disassembler.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>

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

int32_t SignExtend28(uint32_t w) { return static_cast<int32_t>(w << 4) >> 4; }

// The texts of "textdata.bin" in offset order, as views into the
// unscrambled bytes: a few words per text, whatever their number.
struct Texts {
  std::vector<uint8_t> plain;
  struct Entry {
    uint32_t offset;
    uint32_t length;
    bool first;  // no text before it has the same bytes
  };
  std::vector<Entry> list;

  std::string_view Bytes(const Entry& e) const {
    return std::string_view(reinterpret_cast<const char*>(plain.data()) + e.offset, e.length);
  }
  // The text that starts at the offset, or null.
  const Entry* At(uint32_t offset) const {
    auto it =
        std::lower_bound(list.begin(), list.end(), offset, [](const Entry& e, uint32_t o) { return e.offset < o; });
    return it != list.end() && it->offset == offset ? &*it : nullptr;
  }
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
  std::vector<uint8_t>& plain = texts->plain;
  plain = data;
  XorDescramble(plain.data(), plain.size(), kTextDataSeed);
  if (plain.empty() || plain[0] != 0 || plain.back() != 0) {
    *error = "textdata.bin does not start with the empty text and end with a zero";
    return false;
  }
  for (size_t pos = 1; pos < plain.size();) {
    size_t end = pos;
    while (plain[end] != 0) ++end;
    texts->list.push_back({static_cast<uint32_t>(pos), static_cast<uint32_t>(end - pos), false});
    pos = end + 1;
  }
  // The first text of each bytes; an empty one is never first, the empty
  // text at offset 0 coming before it.
  std::vector<uint32_t> order(texts->list.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return texts->Bytes(texts->list[a]) < texts->Bytes(texts->list[b]); });
  for (size_t k = 0; k < order.size(); ++k) {
    Texts::Entry& e = texts->list[order[k]];
    e.first = e.length != 0 && (k == 0 || texts->Bytes(texts->list[order[k - 1]]) != texts->Bytes(e));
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
  // The line that starts at word i.
  Line LineAt(size_t i) const;
  // The line's text; its labels are marked on the way.
  std::string LineText(const Line& line);
  void FindLines();
  bool LabelTarget(int64_t offset, size_t* word) const;
  std::string LabelName(size_t word) const;
  std::string Number(uint32_t w) const;
  std::string OperandText(uint32_t opcode, size_t operand, size_t instructionEnd, uint32_t w);

  const std::vector<uint32_t>& code_;
  const std::vector<std::string>& files_;
  const Texts& texts_;
  // One bit per word (and one past the last) for the starts of lines and
  // the targets of labels, so that what the tool keeps grows with the code
  // by a small factor, whatever the words are.
  std::vector<bool> starts_;
  std::vector<bool> labels_;
  std::map<std::string, int32_t> firstFile_;
};

Disassembler::Line Disassembler::LineAt(size_t i) const {
  const uint32_t w = code_[i];
  const size_t len = OpcodeLength(w);
  const char* name = OpcodeNames::Engine().NameOf(w);
  if (len >= 1 && i + len <= code_.size() && (name || len <= 16)) return Line{i, len, name ? name : ""};
  return Line{i, 1, nullptr};
}

void Disassembler::FindLines() {
  starts_.assign(code_.size() + 1, false);
  labels_.assign(code_.size() + 1, false);
  for (size_t i = 0; i < code_.size(); i += LineAt(i).words) starts_[i] = true;
  starts_[code_.size()] = true;  // a label may stand after the last instruction
}

bool Disassembler::LabelTarget(int64_t offset, size_t* word) const {
  if (offset < kScenarioCodeStart || (offset - kScenarioCodeStart) % 4 != 0) return false;
  const uint64_t w = static_cast<uint64_t>((offset - kScenarioCodeStart) / 4);
  if (w >= starts_.size() || !starts_[w]) return false;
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
  const OperandInfo info = OpcodeNames::Engine().Operand(opcode, operand);
  const bool variable = w >> 28 >= 1 && w >> 28 <= 4 && Number(w)[0] != '$';
  auto none = [&]() -> std::string {
    if (info.noneAllowed && w == 0) return "0";
    if (info.noneAllowed && w == Imm(-1)) return "-1";
    if (info.decoded && variable) return Number(w);
    return Prefixed('$', Hex(w));
  };
  size_t target = 0;
  switch (info.kind) {
    case OperandKind::kPosition:
      if (LabelTarget(w, &target)) {
        labels_[target] = true;
        return Prefixed('@', LabelName(target));
      }
      return none();
    case OperandKind::kRelative:
      if (LabelTarget(static_cast<int64_t>(OffsetOf(instructionEnd)) + 4 * int64_t{static_cast<int32_t>(w)}, &target)) {
        labels_[target] = true;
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
      if (w == 0) return "\"\"";
      const Texts::Entry* text = texts_.At(w);
      if (text && text->first) return QuoteGameText(texts_.Bytes(*text));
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

std::string Disassembler::LineText(const Line& line) {
  const uint32_t opcode = code_[line.at];
  if (!line.name) return ".word " + Hex(opcode);
  std::string text = *line.name ? line.name : Hex(opcode);
  for (size_t k = 1; k < line.words; ++k) {
    text += Prefixed(' ', OperandText(opcode, k - 1, line.at + line.words, code_[line.at + k]));
  }
  return text;
}

std::string Disassembler::Run(uint32_t headerLastId, bool terminator) {
  for (size_t i = 0; i < files_.size(); ++i) firstFile_.emplace(files_[i], static_cast<int32_t>(i + 1));
  FindLines();
  // The operands once for their labels, so that every label is known before
  // the lines are written; the lines themselves are made again then rather
  // than kept.
  uint32_t computedLastId = 0;
  for (size_t i = 0; i < code_.size();) {
    const Line line = LineAt(i);
    LineText(line);
    if (line.name && code_[i] == kOpMessage && line.words >= 5 && code_[i + 4] > computedLastId) {
      computedLastId = code_[i + 4];
    }
    i += line.words;
  }
  std::string out = "; scenario disassembled by kesto-build\n";
  if (headerLastId != computedLastId) out += ".last-message-id " + std::to_string(headerLastId) + "\n";
  if (!terminator) out += ".no-terminator\n";
  for (const std::string& name : files_) out += ".file " + QuoteGameText(name) + "\n";
  for (const Texts::Entry& text : texts_.list) out += ".text " + QuoteGameText(texts_.Bytes(text)) + "\n";
  out += "\n";
  for (size_t i = 0; i < code_.size();) {
    const Line line = LineAt(i);
    if (labels_[i]) out += LabelName(i) + ":\n";
    out += "  " + LineText(line) + "\n";
    i += line.words;
  }
  if (labels_[code_.size()]) out += LabelName(code_.size()) + ":\n";
  return out;
}

}  // namespace

bool DisassembleScenario(const ScenarioFiles& files, std::string* out, std::string* error) {
  if (files.scenario.size() > kMaxScenarioFileSize) {
    *error = "scenario.dat is larger than the engine takes";
    return false;
  }
  std::vector<uint32_t> code;
  code.reserve(files.scenario.size() / 4);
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
