/*
 * Parses a command row's signature into operand descriptions and turns a description back into its
 * kind word. One table of kind words serves both directions, so an entry added there is both read
 * and printed. Plain numbers and "addr" have no entry and are handled apart.
 */
#include "gamedata/operand_kind.h"

#include <cstring>

namespace gamedata {

namespace {

struct KindWord {
  const char* word;
  OperandKind kind;
  FileKind file;
};
constexpr KindWord kKindWords[] = {
    {"raw", OperandKind::kRaw, FileKind::kNone},      {"var", OperandKind::kVariable, FileKind::kNone},
    {"bank", OperandKind::kBank, FileKind::kNone},    {"label", OperandKind::kPosition, FileKind::kNone},
    {"rel", OperandKind::kRelative, FileKind::kNone}, {"text", OperandKind::kText, FileKind::kNone},
    {"pic", OperandKind::kFile, FileKind::kPicture},  {"se", OperandKind::kFile, FileKind::kSoundEffect},
    {"voice", OperandKind::kFile, FileKind::kVoice},  {"bgm", OperandKind::kFile, FileKind::kMusic},
    {"movie", OperandKind::kFile, FileKind::kMovie},  {"name", OperandKind::kFile, FileKind::kName},
};

// A number that may be a label: a kind of its own in the signatures.
constexpr char kAddressWord[] = "addr";

// Both fields must match, because the six file words share OperandKind::kFile and differ only in
// their FileKind. A number gives null, whether or not it may be a label.
const KindWord* WordOf(const OperandInfo& info) {
  for (const KindWord& k : kKindWords) {
    if (k.kind == info.kind && k.file == info.file) return &k;
  }
  return nullptr;
}

bool GoodName(const std::string& name) {
  if (name.empty() || name.front() == '-' || name.back() == '-') return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

}  // namespace

// A null signature reads as an empty one and gives no operands. Parsing stops at the first bad
// operand, and out then still holds those read before it, so the result must be checked before out
// is used.
bool ParseOperandSignature(const char* signature, std::vector<OperandInfo>* out, std::string* error) {
  out->clear();
  const std::string s = signature ? signature : "";
  size_t at = 0;
  while (at < s.size()) {
    if (s[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = s.find(' ', at);
    if (end == std::string::npos) end = s.size();
    const std::string word = s.substr(at, end - at);
    at = end;
    OperandInfo info;
    const size_t colon = word.find(':');
    info.name = word.substr(0, colon);
    if (!GoodName(info.name)) {
      *error = "operand name '" + info.name + "' is not lower-case words joined by '-'";
      return false;
    }
    if (colon != std::string::npos) {
      std::string kind = word.substr(colon + 1);
      // Marks come off the end, "*" before "?", so the two together are written "?*". "pic?*" sets
      // decoded, then noneAllowed, and leaves "pic"; "pic*?" leaves "pic*", which is an unknown
      // kind.
      if (!kind.empty() && kind.back() == '*') {
        info.decoded = true;
        kind.pop_back();
      }
      if (!kind.empty() && kind.back() == '?') {
        info.noneAllowed = true;
        kind.pop_back();
      }
      const KindWord* found = nullptr;
      for (const KindWord& k : kKindWords) {
        if (kind == k.word) found = &k;
      }
      if (kind == kAddressWord) {
        info.labelAllowed = true;
      } else if (!found) {
        *error = "operand " + info.name + " has the unknown kind '" + word.substr(colon + 1) + "'";
        return false;
      }
      if (found) {
        info.kind = found->kind;
        info.file = found->file;
      }
    }
    // Covers a plain name and "addr" alike, since neither changes the default kind.
    if (info.kind == OperandKind::kNumber) info.decoded = true;
    out->push_back(info);
  }
  return true;
}

std::string OperandKindWord(const OperandInfo& info) {
  const KindWord* k = WordOf(info);
  if (!k) return info.labelAllowed ? kAddressWord : "number";
  std::string word = k->word;
  if (info.noneAllowed) word += '?';
  if (info.decoded) word += '*';
  return word;
}

}  // namespace gamedata
