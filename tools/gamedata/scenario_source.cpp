/*
 * Turns the text form of a scenario into its compiled files, collecting errors and warnings by
 * line instead of stopping at the first. AssembleScenarioSource cuts the text into lines and feeds
 * them to a SourceAssembler, which splits a line into tokens, binds a leading label and passes the
 * rest to Directive or Instruction; both write through one ScenarioAssembler. Finish must come
 * last: it runs the checks that need the entire source and builds the output only when no error
 * was recorded. Labels, file numbers and text offsets are remembered by name or bytes, so repeated
 * operands share one entry.
 */
#include "gamedata/scenario_source.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

#include "gamedata/config_lines.h"
#include "gamedata/game_text.h"
#include "gamedata/opcode_names.h"
#include "vm/opcodes.h"
#include "vm/operands.h"
#include "vm/scenario.h"

namespace gamedata {

namespace {

// A message may echo a line of the sources: its control bytes (a NUL among
// them) are shown as \xNN, not written to the terminal as they are.
std::string Printable(const std::string& s) {
  std::string out;
  for (const char c : s) {
    // The cast keeps bytes from 0x80 up out of the escape branch: where char is signed they would
    // be negative, compare below 0x20, and non-ASCII text would come out as \xNN.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 || c == '\t') {
      out.push_back(c);
      continue;
    }
    // An escape such as \x1B takes four characters and the closing zero, so eight bytes are
    // enough.
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", b);
    out += buf;
  }
  return out;
}

}  // namespace

// Gives "file:line: message", with "warning: " put before the message of a warning. A line of 0 or
// less stands for an error of the source as a whole, such as the one Finish reports after a
// refused build, and is left out.
std::string FormatSourceError(const SourceError& e) {
  const std::string message = (e.warning ? "warning: " : "") + Printable(e.message);
  if (e.line <= 0) return e.file + ": " + message;
  return e.file + ":" + std::to_string(e.line) + ": " + message;
}

namespace {

// An immediate is a signed 28-bit number, -134217728 to 134217727. The limits are held in 64 bits
// so that a parsed value can be compared before it is narrowed.
constexpr int64_t kImmediateMin = -(int64_t{1} << 27);
constexpr int64_t kImmediateMax = (int64_t{1} << 27) - 1;
constexpr int64_t kBankIndexMax = 1999;
constexpr size_t kFileNameBytes = 31;
constexpr uint32_t kNamedRecordOpcode = 0x06010106;  // a speaker's record of the history

struct Token {
  enum Kind { kWord, kText, kFile } kind = kWord;
  std::string text;  // the word as written, or the game's bytes of a text or file name
};

// Looks only at the start of the word, so "b1[x" counts as a variable too. That is enough to pick
// the form of an operand; OperandOf checks the index and the closing bracket and reports what is
// wrong.
bool IsVariableWord(const std::string& s) {
  return s == "reg" || (s.size() > 2 && s[0] == 'b' && s[1] >= '1' && s[1] <= '3' && s[2] == '[');
}

// The first character may not be a digit or a dot, which keeps label names apart from numbers and
// directives; dots are allowed after it.
bool IsLabelName(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
  }
  return true;
}

// A whole decimal or "0x" hexadecimal number with an optional sign.
std::optional<int64_t> ParseInteger(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Nothing is left after the sign or the prefix, as in "-" or "0x", so there is no number.
  if (i >= s.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return std::nullopt;
    v = v * base + d;
    // Stopping just above 2^33 keeps v far from overflowing however many digits follow, while
    // every value of a 32-bit word, signed or unsigned, still gets through to the callers' own
    // range checks.
    if (v > (int64_t{1} << 33)) return std::nullopt;
  }
  return negative ? -v : v;
}

// Holds the state of one source while its lines are read in order: call Line for each of them,
// then Finish once. An error does not end the reading, so one run reports as many mistakes as it
// can; the output is withheld at the end instead.
class SourceAssembler {
 public:
  SourceAssembler(const std::string& fileName, SourceErrors* errors, bool wholeGame)
      : fileName_(fileName), errors_(errors), wholeGame_(wholeGame) {
    // Seeding the map makes "" resolve to offset 0 in TextOffset without adding another text.
    texts_[std::string()] = 0;  // the empty text every text table starts with
  }

  void Line(int number, const std::string& line);
  bool Finish(ScenarioFiles* out);

 private:
  struct LabelInfo {
    Label label;
    // Line where the name was first met, as an operand or as a definition; Finish reports a label
    // without a definition there.
    int firstUse = 0;
    bool bound = false;
  };

  // Errors belong to the line being read. Warn takes its line as an argument because CheckSpeakers
  // runs after the last line, when line_ no longer points at the message concerned.
  void Error(const std::string& message) { errors_->push_back({fileName_, line_, message}); }
  void Warn(int line, const std::string& message) { errors_->push_back({fileName_, line, message, true}); }
  void CheckMessageId(uint32_t id);
  void CheckSpeakers();
  bool Tokenize(const std::string& line, std::vector<Token>* out);
  void Directive(const std::vector<Token>& tokens);
  void Instruction(const std::vector<Token>& tokens);
  bool OperandOf(const Token& t, const OperandInfo& info, const std::string& command, Operand* out);
  bool RawWord(const std::string& s, uint32_t* out);
  Label LabelNamed(const std::string& name);
  int32_t FileNumber(const std::string& name);
  int32_t TextOffset(const std::string& bytes);
  bool DeclareFile(const std::string& name);
  bool KindFits(const Token& t, const OperandInfo& info, const std::string& command, size_t operand);

 public:
  // Gathered by Instruction from operands written as <name>, and copied out by
  // AssembleScenarioSource after Finish.
  std::vector<FileUse> fileUses_;

 private:
  std::string fileName_;
  // Not owned; it has to outlive this object.
  SourceErrors* errors_;
  bool wholeGame_;  // a game's scenario, not an image of any words
  int line_ = 0;
  ScenarioAssembler a_;
  std::map<std::string, LabelInfo> labels_;
  // Name to number as the assembler gave it. With emplace the first number stays when a name is
  // declared again.
  std::map<std::string, int32_t> files_;
  std::map<std::string, int32_t> texts_;
  std::map<uint32_t, int> messageIdLines_;             // id -> its first line
  std::vector<std::string> recordNames_;               // names of the history's records
  std::vector<std::pair<std::string, int>> speakers_;  // a message's name and its line
  // Zero means that no instruction was written yet or that raw words came after it; Finish then
  // skips its check of the ending.
  uint32_t lastOpcode_ = 0;                            // of the last instruction written
  int lastLine_ = 0;
};

bool SourceAssembler::Tokenize(const std::string& line, std::vector<Token>* out) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Every blank separates (a form feed or vertical tab too, which would
    // otherwise start an empty word that never ends).
    if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
      ++i;
      continue;
    }
    if (c == ';' || (c == '/' && i + 1 < line.size() && line[i + 1] == '/')) break;
    Token t;
    if (c == '"') {
      t.kind = Token::kText;
      std::string why;
      if (!ParseQuotedText(line, &i, &t.text, &why)) {
        Error(why);
        return false;
      }
      // The engine reads a text up to its first zero byte.
      if (t.text.find('\0') != std::string::npos) {
        Error("text holds a NUL byte, which would end it there");
        return false;
      }
    } else if (c == '<') {
      const size_t end = line.find('>', i);
      if (end == std::string::npos) {
        Error("file name has no closing '>'");
        return false;
      }
      t.kind = Token::kFile;
      std::string why;
      // Names are converted to the game's encoding here, so the 31-byte limit in DeclareFile
      // counts the bytes as stored, not the characters of the source.
      if (!Utf8ToGameText(line.substr(i + 1, end - i - 1), &t.text, &why)) {
        Error("file name: " + why);
        return false;
      }
      // A name ends at its first zero byte in "filename.dat".
      if (t.text.find('\0') != std::string::npos) {
        Error("file name holds a NUL byte");
        return false;
      }
      i = end + 1;
    } else {
      const size_t start = i;
      // A quote or '<' ends a word as well, so a text or file name may follow it without a blank.
      // The first character has already been ruled out as a separator or an opening mark, so a
      // word token has at least one character, and later code reads text[0] without a check.
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ',' &&
             line[i] != ';' && line[i] != '"' && line[i] != '<') {
        ++i;
      }
      t.text = line.substr(start, i - start);
    }
    out->push_back(std::move(t));
  }
  return true;
}

// Creates the label at its first mention, whether that is a use or the definition, so a jump may
// name a label that is bound further down.
Label SourceAssembler::LabelNamed(const std::string& name) {
  auto it = labels_.find(name);
  if (it == labels_.end()) it = labels_.emplace(name, LabelInfo{a_.NewLabel(), line_, false}).first;
  return it->second.label;
}

bool SourceAssembler::DeclareFile(const std::string& name) {
  if (name.empty()) {
    Error("file name is empty");
    return false;
  }
  // The limit is 31 bytes; a name of 32 is refused before it reaches the assembler.
  if (name.size() > kFileNameBytes) {
    Error("file name longer than 31 bytes: " + name);
    return false;
  }
  const int32_t n = a_.File(name);
  files_.emplace(name, n);
  return true;
}

// Gives the number of a file, declaring it at first use, so a .file line is needed only to fix the
// order or to list a file no operand names. Returns -1 when the name is refused, with the error
// already recorded.
int32_t SourceAssembler::FileNumber(const std::string& name) {
  auto it = files_.find(name);
  if (it != files_.end()) return it->second;
  return DeclareFile(name) ? files_[name] : -1;
}

// Equal texts share the offset of the first one, so a line repeated in the source takes room in
// the text data once.
int32_t SourceAssembler::TextOffset(const std::string& bytes) {
  auto it = texts_.find(bytes);
  if (it != texts_.end()) return it->second;
  const int32_t offset = a_.Text(bytes);
  texts_.emplace(bytes, offset);
  return offset;
}

// Takes the signed and the unsigned range together, -2147483648 to 4294967295, so -1 and
// 0xFFFFFFFF both give the word 0xFFFFFFFF.
bool SourceAssembler::RawWord(const std::string& s, uint32_t* out) {
  std::optional<int64_t> v = ParseInteger(s);
  if (!v || *v < INT32_MIN || *v > UINT32_MAX) {
    Error("'" + s + "' is no 32-bit word");
    return false;
  }
  *out = static_cast<uint32_t>(*v);
  return true;
}

// A raw word the operand decoder reads: a number, a variable of a bank at an
// index it holds, or the register. Any other word fails the instruction.
bool DecoderReads(uint32_t w) {
  const uint32_t source = OperandSource(w);
  if (source == kSourceImmediate || source == kSourceRegister) return true;
  // The immediate and register sources have returned above, so what is left to accept is a bank
  // with its index inside the bank.
  return source <= kSourceBank3 && OperandField(w) >= 0 && OperandField(w) < kVariableBankSize;
}

// Turns one token into the operand to write. Instruction calls KindFits first, so the form already
// suits the command; this checks the value itself. It returns false only after recording an error.
bool SourceAssembler::OperandOf(const Token& t, const OperandInfo& info, const std::string& command, Operand* out) {
  if (t.kind == Token::kText) {
    *out = Operand(static_cast<uint32_t>(TextOffset(t.text)));
    return true;
  }
  if (t.kind == Token::kFile) {
    const int32_t n = FileNumber(t.text);
    if (n < 0) return false;
    *out = Operand(static_cast<uint32_t>(n));
    return true;
  }
  const std::string& s = t.text;
  const std::string where = command + " (" + info.name + ")";
  if (s[0] == '@') {
    const std::string name = s.substr(1);
    if (!IsLabelName(name)) {
      Error("'" + s + "' is no label name");
      return false;
    }
    // The same @name becomes a relative or an absolute reference depending on the command's row,
    // so the source does not say which.
    const Label l = LabelNamed(name);
    *out = info.kind == OperandKind::kRelative ? Rel(l) : At(l);
    return true;
  }
  if (s[0] == '$') {
    uint32_t w = 0;
    if (!RawWord(s.substr(1), &w)) return false;
    // KindFits lets a $word pass anywhere, so this is where one is checked. Only a decoded operand
    // of a game's scenario is held to it; an image of arbitrary words must be able to carry any
    // value.
    if (wholeGame_ && info.decoded && !DecoderReads(w)) {
      Error("'" + s + "' is no word the engine reads in " + where +
            ", which is decoded: write a number (-134217728 .. 134217727), b1[i]..b3[i] or reg");
      return false;
    }
    *out = Operand(w);
    return true;
  }
  if (s == "reg") {
    *out = Operand(Reg());
    return true;
  }
  // Five characters is the shortest form, "b1[0]". For "b1[12]" the substr below starts at 3 and
  // takes 6 - 4 = 2 characters, giving "12".
  if (s.size() >= 5 && s[0] == 'b' && s[1] >= '1' && s[1] <= '3' && s[2] == '[' && s.back() == ']') {
    std::optional<int64_t> index = ParseInteger(s.substr(3, s.size() - 4));
    if (!index) {
      Error("'" + s + "': the index is no number");
      return false;
    }
    if (*index < 0 || *index > kBankIndexMax) {
      Error("'" + s + "': variable index outside 0-1999");
      return false;
    }
    *out = Operand(Var(s[1] - '0', static_cast<int32_t>(*index)));
    return true;
  }
  std::optional<int64_t> v = ParseInteger(s);
  if (!v) {
    Error("'" + s + "' is no operand (a number, b1[i]..b3[i], reg, $word, @label, <file> or \"text\")");
    return false;
  }
  // For example, 134217728 is one too large. Where the operand is not decoded the message offers
  // $134217728, the same value as a raw word; where it is decoded that would be read as something
  // else, so it advises computing the number at run time.
  if (*v < kImmediateMin || *v > kImmediateMax) {
    std::string what = "'" + s + "' does not fit an immediate operand (-134217728 .. 134217727)";
    if (info.decoded) {
      // No word the decoder reads holds it: it must be worked out at run time.
      what += ", and " + where + " reads no other number: compute it into a variable (Assign, then Multiply or Add)";
    } else if (*v >= INT32_MIN && *v <= UINT32_MAX) {
      what += " (write $" + s + " for a raw word)";
    } else {
      what += ", nor a 32-bit word";
    }
    Error(what);
    return false;
  }
  *out = Operand(Imm(static_cast<int32_t>(*v)));
  return true;
}

// How an operand is written, for the errors that say it.
std::string WrittenAs(const Token& t) {
  if (t.kind == Token::kText) return "a text";
  if (t.kind == Token::kFile) return "the file <" + t.text + ">";
  if (t.text[0] == '@') return "the label " + t.text;
  if (IsVariableWord(t.text)) return "the variable " + t.text;
  return "the number " + t.text;
}

// What belongs where the row's operand stands, as the error suggests it.
std::string Expected(const OperandInfo& info) {
  const std::string none = info.noneAllowed ? " (or 0 for none)" : "";
  switch (info.kind) {
    case OperandKind::kNumber: return info.labelAllowed ? "a number, a variable or a label" : "a number or a variable";
    case OperandKind::kRaw: return "a number or a $word (a variable is not read there)";
    case OperandKind::kVariable: return "a variable as b1[i]..b3[i] or reg";
    case OperandKind::kBank: return "a bank word as b1[0]..b3[0] or reg";
    case OperandKind::kPosition:
    case OperandKind::kRelative: return "a label as @name" + none;
    case OperandKind::kText: return "a text as \"...\"" + none;
    // Leaves the switch, because the wording for a file depends on info.file and is chosen below.
    case OperandKind::kFile: break;
  }
  const char* what = "a file name";
  switch (info.file) {
    case FileKind::kPicture: what = "a picture"; break;
    case FileKind::kSoundEffect: what = "a sound effect"; break;
    case FileKind::kVoice: what = "a voice"; break;
    case FileKind::kMusic: what = "music"; break;
    case FileKind::kMovie: what = "a movie"; break;
    case FileKind::kName:
    case FileKind::kNone: break;
  }
  return std::string(what) + " as <name>" + none;
}

// What the command's row says the operand is, against how it is written: a
// text where a number is read, or a number where a file is read, lands in
// the wrong table. A $word is taken anywhere, as it stands.
bool SourceAssembler::KindFits(const Token& t, const OperandInfo& info, const std::string& command, size_t operand) {
  // The form is taken from the first characters alone. Anything that is not marked as another form
  // counts as a number, even an unreadable word.
  enum { fText, fFile, fLabel, fWord, fVariable, fNumber } form = fNumber;
  if (t.kind == Token::kText) {
    form = fText;
  } else if (t.kind == Token::kFile) {
    form = fFile;
  } else if (t.text[0] == '@') {
    form = fLabel;
  } else if (t.text[0] == '$') {
    form = fWord;
  } else if (IsVariableWord(t.text)) {
    form = fVariable;
  }
  if (form == fWord) return true;
  bool fits = false;
  switch (info.kind) {
    case OperandKind::kNumber:
      fits = form == fNumber || form == fVariable || (form == fLabel && info.labelAllowed);
      break;
    // A label fits here since it is resolved to a plain word when assembling, whereas a variable
    // would need the decoder, which does not read this operand.
    case OperandKind::kRaw: fits = form == fNumber || form == fLabel; break;
    case OperandKind::kVariable: fits = form == fVariable; break;
    case OperandKind::kBank: fits = form == fNumber || form == fVariable; break;
    case OperandKind::kPosition:
    case OperandKind::kRelative: fits = form == fLabel; break;
    case OperandKind::kText: fits = form == fText; break;
    case OperandKind::kFile: fits = form == fFile; break;
  }
  // A decoded operand can take its value from a variable at run time, so a variable also stands in
  // for a text, file or label there.
  if (!fits && form == fVariable && info.decoded) fits = true;
  if (!fits && form == fNumber && info.noneAllowed) {
    // Both 0 and -1 are taken as "none", in any spelling ParseInteger reads, such as 0x0.
    const std::optional<int64_t> v = ParseInteger(t.text);
    fits = v && (*v == 0 || *v == -1);
  }
  // An unreadable word is named by the operand reader.
  if (!fits && form == fNumber && !ParseInteger(t.text)) fits = true;
  if (fits) return true;
  Error("operand " + std::to_string(operand + 1) + " of " + command + " (" + info.name + ") is " + WrittenAs(t) +
        ": write " + Expected(info));
  return false;
}

void SourceAssembler::Directive(const std::vector<Token>& tokens) {
  const std::string& d = tokens[0].text;
  const size_t args = tokens.size() - 1;
  // Checks for exactly one argument of the given kind and records the error itself, so callers
  // just stop on false.
  auto oneOf = [&](Token::Kind kind, const char* what) {
    if (args != 1 || tokens[1].kind != kind) {
      Error(d + " takes one " + what);
      return false;
    }
    return true;
  };
  if (d == ".file") {
    // Both <name> and "name" are accepted. The first form is tried silently, so only an argument
    // that is neither leads to an error.
    if (args == 1 && tokens[1].kind == Token::kFile) {
      DeclareFile(tokens[1].text);
    } else if (oneOf(Token::kText, "quoted file name")) {
      DeclareFile(tokens[1].text);
    }
  } else if (d == ".text") {
    if (!oneOf(Token::kText, "quoted text")) return;
    // Goes to the assembler directly, not through TextOffset, so a text listed twice is passed on
    // twice. Operands keep using the first offset, as emplace does not replace it.
    const int32_t offset = a_.Text(tokens[1].text);
    texts_.emplace(tokens[1].text, offset);
  } else if (d == ".word") {
    if (args == 0) Error(".word takes one or more words");
    for (size_t i = 1; i < tokens.size(); ++i) {
      uint32_t w = 0;
      if (tokens[i].kind != Token::kWord) {
        // The loop goes on after a bad word, so one line can report several.
        Error(".word takes numbers");
      } else if (RawWord(tokens[i].text[0] == '$' ? tokens[i].text.substr(1) : tokens[i].text, &w)) {
        a_.Word(w);
        // Raw words may hold anything, instructions included, so the last known opcode no longer
        // tells how the code ends.
        lastOpcode_ = 0;
      }
    }
  } else if (d == ".last-message-id") {
    uint32_t w = 0;
    if (oneOf(Token::kWord, "number") && RawWord(tokens[1].text, &w)) {
      // 0xFFFFFFFF, which may also be written -1, stands for no message and is exempt from the
      // limit.
      if (wholeGame_ && w != 0xFFFFFFFFu && w >= kMaxMessageIdCount) {
        Error(".last-message-id " + tokens[1].text + " is past the largest id the engine takes (" +
              std::to_string(kMaxMessageIdCount - 1) + "), or 0xFFFFFFFF for none");
      }
      a_.SetLastMessageId(w);
    }
  } else if (d == ".no-terminator") {
    if (args != 0) Error(".no-terminator takes nothing");
    a_.OmitTerminator();
  } else {
    Error("unknown directive " + d);
  }
}

void SourceAssembler::Instruction(const std::vector<Token>& tokens) {
  const std::string& name = tokens[0].text;
  if (tokens[0].kind != Token::kWord) {
    Error("a line starts with a command, a label or a directive");
    return;
  }
  uint32_t opcode = 0;
  std::string shown = name;
  // Names are tried first, then a number, so an opcode without a name can still be written. From
  // there on both take the same path, with the same checks of operands.
  if (!OpcodeNames::Engine().Find(name, &opcode)) {
    std::optional<int64_t> v = ParseInteger(name);
    if (!v) {
      Error("unknown command '" + name + "'");
      return;
    }
    if (*v < 0 || *v > UINT32_MAX) {
      Error("opcode '" + name + "' is no 32-bit word");
      return;
    }
    opcode = static_cast<uint32_t>(*v);
    // The length counts the opcode word itself. Zero has to be refused, since the subtraction
    // below is unsigned and would wrap to a huge operand count.
    if (OpcodeLength(opcode) == 0) {
      Error("opcode '" + name + "' has length 0");
      return;
    }
  }
  const size_t want = OpcodeLength(opcode) - 1;
  const size_t given = tokens.size() - 1;
  if (given != want) {
    Error(shown + " takes " + std::to_string(want) + " operand" + (want == 1 ? "" : "s") + ", " +
          std::to_string(given) + " given");
    return;
  }
  std::vector<Operand> operands;
  for (size_t i = 1; i < tokens.size(); ++i) {
    Operand o(0u);
    // tokens[0] is the command, so token i is operand i - 1.
    const OperandInfo info = OpcodeNames::Engine().Operand(opcode, i - 1);
    if (!KindFits(tokens[i], info, shown, i - 1)) return;
    if (!OperandOf(tokens[i], info, shown, &o)) return;
    if (info.kind == OperandKind::kFile && tokens[i].kind == Token::kFile) {
      fileUses_.push_back({tokens[i].text, opcode, line_, info.file});
    }
    operands.push_back(o);
  }
  // Operand indexes start at 0 and token indexes at 1: operands[3] is the fourth operand, the id,
  // and tokens[2] the second, the speaker's name. The count check above guarantees that they
  // exist. An empty name means no speaker and is not collected.
  if (opcode == kOpMessage && operands[3].kind == Operand::kWord) CheckMessageId(operands[3].word);
  if (opcode == kOpMessage && tokens[2].kind == Token::kText && !tokens[2].text.empty()) {
    speakers_.emplace_back(tokens[2].text, line_);
  }
  if (opcode == kNamedRecordOpcode && tokens[1].kind == Token::kText) recordNames_.push_back(tokens[1].text);
  // Reached only when all operands were accepted, so a faulty line writes nothing.
  a_.Op(opcode, operands);
  lastOpcode_ = opcode;
  lastLine_ = line_;
}

// The read-text bitmap has a bit for every id below 2^24; two lines of one
// id are read (and skipped) as one.
void SourceAssembler::CheckMessageId(uint32_t id) {
  if (wholeGame_ && id >= kMaxMessageIdCount) {
    Error("message id " + std::to_string(id) + " is past the largest the engine takes (" +
          std::to_string(kMaxMessageIdCount - 1) + ")");
    return;
  }
  // emplace keeps the first line, so a third message with the same id is also reported against the
  // first. This is a warning, not an error, and does not stop the build.
  const auto [first, added] = messageIdLines_.emplace(id, line_);
  if (!added) {
    Warn(line_, "message id " + std::to_string(id) + " is also the id of line " + std::to_string(first->second) +
                    ": the engine marks both lines read when one is");
  }
}

// A speaker's name finds its record (the history's name picture) by its
// bytes: a misspelt name shows none.
void SourceAssembler::CheckSpeakers() {
  // A source without any such record has no names to compare with, and each speaker would be
  // warned about. The check waits for Finish because a record may come after the message that
  // needs it.
  if (recordNames_.empty()) return;
  for (const auto& [name, line] : speakers_) {
    if (std::find(recordNames_.begin(), recordNames_.end(), name) != recordNames_.end()) continue;
    Warn(line, "the speaker " + QuoteGameText(name) + " has no AddNamedRecord, so the history shows no name for it: " +
                   "did you mean " + QuoteGameText(NearestName(name, recordNames_)) + "?");
  }
}

void SourceAssembler::Line(int number, const std::string& line) {
  line_ = number;
  std::vector<Token> tokens;
  if (!Tokenize(line, &tokens) || tokens.empty()) return;
  // A label may share its line with a command, as in "start: End", but needs a separator after the
  // colon, which has to be the last character of the word.
  if (tokens[0].kind == Token::kWord && tokens[0].text.size() > 1 && tokens[0].text.back() == ':') {
    const std::string name = tokens[0].text.substr(0, tokens[0].text.size() - 1);
    if (!IsLabelName(name)) {
      Error("'" + name + "' is no label name");
      return;
    }
    const Label l = LabelNamed(name);
    // LabelNamed has just made the entry if it was new, so this finds it. Being in the map does
    // not mean being defined: only bound tells a second definition from an earlier use.
    LabelInfo& info = labels_[name];
    if (info.bound) {
      Error("label '" + name + "' is defined twice");
      return;
    }
    info.bound = true;
    a_.Bind(l);
    tokens.erase(tokens.begin());
    if (tokens.empty()) return;
  }
  if (tokens[0].kind == Token::kWord && tokens[0].text[0] == '.') {
    Directive(tokens);
  } else {
    Instruction(tokens);
  }
}

// Past the code's last instruction the engine finds its zero word and stops
// there as at damaged code: a game's last instruction goes nowhere further.
bool EndsTheWay(uint32_t opcode) {
  return opcode == kOpEnd || opcode == kOpHalt || opcode == kOpJump || opcode == kOpReturn ||
         opcode == kOpReturnFromLevel || opcode == kOpRelativeJump;
}

// Adds the findings that need the whole source, then builds. out is left untouched when an error
// was recorded; warnings alone do not prevent the build.
bool SourceAssembler::Finish(ScenarioFiles* out) {
  CheckSpeakers();
  if (wholeGame_ && lastOpcode_ != 0 && !EndsTheWay(lastOpcode_)) {
    const char* name = OpcodeNames::Engine().NameOf(lastOpcode_);
    errors_->push_back({fileName_, lastLine_,
                        std::string("the scenario's last instruction, ") + (name ? name : "this one") +
                            ", runs on past the end of the code, where the engine stops the game: end it with End "
                            "(or a Jump)"});
  }
  // The map is sorted by name, so these errors come in order of label name, not of line.
  for (const auto& [name, info] : labels_) {
    if (!info.bound) errors_->push_back({fileName_, info.firstUse, "label '" + name + "' is never defined"});
  }
  if (std::any_of(errors_->begin(), errors_->end(), [](const SourceError& e) { return !e.warning; })) return false;
  *out = a_.Build();
  if (a_.MisuseCount() != 0) {
    errors_->push_back({fileName_, 0, "the assembler refused the scenario"});
    return false;
  }
  return true;
}

}  // namespace

// Appends its findings to errors, keeping what the caller already had there, and judges success by
// its own findings only. fileUses may be null; otherwise it is replaced, even when assembling
// fails. wholeGame turns on the checks on message id limits, decoded raw words and the last
// instruction.
bool AssembleScenarioSource(const std::string& fileName, const std::string& text, ScenarioFiles* out,
                            SourceErrors* errors, std::vector<FileUse>* fileUses, bool wholeGame) {
  const size_t before = errors->size();
  // A separate list lets Finish look for errors in this source alone, so earlier errors of other
  // files do not block the build.
  SourceErrors found;
  SourceAssembler s(fileName, &found, wholeGame);
  int number = 1;
  // Skips a byte order mark, which would otherwise become part of the first word.
  size_t start = ByteOrderMarkSize(text);
  // With <= a last line without a newline is read, and after a final newline one empty line, which
  // does nothing. A carriage return before the newline is dropped by Tokenize as a blank.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    s.Line(number++, text.substr(start, end - start));
    start = end + 1;
  }
  const bool ok = s.Finish(out);
  if (fileUses) *fileUses = s.fileUses_;
  errors->insert(errors->end(), found.begin(), found.end());
  return ok && std::none_of(errors->begin() + static_cast<std::ptrdiff_t>(before), errors->end(),
                            [](const SourceError& e) { return !e.warning; });
}

}  // namespace gamedata
