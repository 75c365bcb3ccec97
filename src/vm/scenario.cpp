#include "vm/scenario.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "base/data_warnings.h"
#include "vm/decoded_code.h"
#include "vm/opcodes.h"

// The menu context idles here: a plain timed transition of one frame, then a
// jump back to it, until a handler takes the script elsewhere.
const uint32_t MenuIdleProgram[kMenuIdleProgramWords] = {
    kOpTransition, 0, 0, 0, kOpRelativeJump, static_cast<uint32_t>(-6)};

ScenarioImage g_ScenarioData;
FileNameTable g_FileNameTable;
TextData g_TextData;

namespace {

char g_FileNameVariant[64];

// Calls visit(offset, opcode, length) for every instruction of the image, from
// the first one up to a zero word, a length of 0 or an instruction that would
// run past the image's own words (as the interpreter stops there too). visit
// returns false to stop.
template <typename Visit>
void WalkInstructions(const ScenarioImage& image, Visit visit) {
  const uint32_t end = ScenarioImageEnd(image);
  uint32_t ip = kScenarioCodeStart;
  while (ip + 4 <= end) {
    uint32_t op = CodeWordAt(&image.code[ip]);
    uint32_t len = op & 0xFF;
    if (op == 0 || len == 0 || len * 4 > end - ip) return;
    if (!visit(ip, op, len)) return;
    ip += len * 4;
  }
}

// A flag number reaches the choice through an immediate operand, so none is
// above 0x07FFFFFF; a word with bit 27 set is a negative number, no flag.
bool IsBranchFlagNumber(uint32_t w) { return w <= kMaxBranchFlagNumber; }

// Word w of the instruction at ip, or 0 when the instruction is shorter.
uint32_t InstructionWord(const ScenarioImage& image, uint32_t ip, uint32_t len, uint32_t w) {
  if (w >= len) return 0;
  return CodeWordAt(&image.code[ip + 4 * w]);
}

}  // namespace

void XorDescramble(uint8_t* buffer, size_t length, uint8_t seed) {
  uint8_t key = seed;
  for (size_t i = 0; i < length; ++i) {
    buffer[i] ^= key;
    key = static_cast<uint8_t>(key + kTextDataStep);
  }
}

bool ParseScenarioImage(ByteReader& in, ScenarioImage* out) {
  size_t size = in.Remaining();
  // The image must hold its header, and offsets must fit 32 bits with room for
  // the pad and the idle program.
  if (size < kScenarioHeaderSize || size > kMaxScenarioFileSize) return false;
  ScenarioImage image;
  image.imageSize = static_cast<uint32_t>(size);
  uint32_t aligned = (image.imageSize + 3) & ~3u;
  image.idleProgramOffset = aligned + 4;
  image.code.assign(image.idleProgramOffset + sizeof(MenuIdleProgram), 0);
  if (!in.Bytes(image.code.data(), size)) return false;
  // The header holds the last message id; 0xFFFFFFFF (none) gives 0 ids.
  const uint32_t messageIds = CodeWordAt(&image.code[12]) + 1;
  if (messageIds > kMaxMessageIdCount) return false;
  image.messageIdCount = messageIds;
  uint8_t* idle = &image.code[image.idleProgramOffset];
  for (uint32_t w : MenuIdleProgram) {
    for (int b = 0; b < 4; ++b) *idle++ = static_cast<uint8_t>(w >> (8 * b));
  }
  *out = std::move(image);
  return true;
}

bool ParseFileNameTable(ByteReader& in, FileNameTable* out) {
  uint32_t count = 0;
  if (!in.Skip(12) || !in.U32(count)) return false;
  if (count > 0x7FFFFFFEu || count > in.Remaining() / kFileNameEntrySize) return false;
  FileNameTable table;
  table.count = static_cast<int32_t>(count);
  table.entries.assign(count, FileNameEntry{});
  for (FileNameEntry& e : table.entries) {
    if (!in.Bytes(e.name, kFileNameEntrySize)) return false;
  }
  *out = std::move(table);
  return true;
}

bool ParseTextData(ByteReader& in, uint8_t seed, TextData* out) {
  size_t size = in.Remaining();
  if (size > 0x7FFFFFFEu) return false;
  TextData text;
  text.size = static_cast<uint32_t>(size);
  text.bytes.assign(size + 1, 0);
  if (!in.Bytes(text.bytes.data(), size)) return false;
  XorDescramble(reinterpret_cast<uint8_t*>(text.bytes.data()), size, seed);
  *out = std::move(text);
  return true;
}

int FindHeaderRecordValueIn(const ScenarioImage& image, uint32_t opcode, int k, int32_t* out) {
  int found = 0;
  WalkInstructions(image, [&](uint32_t ip, uint32_t op, uint32_t len) {
    if (op != opcode) return true;
    if (out) *out = static_cast<int32_t>(InstructionWord(image, ip, len, static_cast<uint32_t>(k) + 1));
    found = 1;
    return false;
  });
  return found;
}

uint32_t MaxHeaderRecordValueIn(const ScenarioImage& image, uint32_t opcode, int k) {
  uint32_t best = 0;
  WalkInstructions(image, [&](uint32_t ip, uint32_t op, uint32_t len) {
    if (op != opcode) return true;
    uint32_t w = InstructionWord(image, ip, len, static_cast<uint32_t>(k) + 1);
    if ((w >> 28) == 0 && w > best) best = w;
    return true;
  });
  return best;
}

SystemDataCounts ComputeSystemDataCounts(const ScenarioImage& image, const FileNameTable& names) {
  SystemDataCounts counts;
  counts.systemVariables = kSystemVariableCount;
  counts.messageIds = static_cast<int32_t>(image.messageIdCount);
  counts.fileNames = names.count + 1;
  int32_t record = 0;
  if (FindHeaderRecordValueIn(image, kOpBranchFlagCount, 0, &record) &&
      IsBranchFlagNumber(static_cast<uint32_t>(record))) {
    counts.branchFlags = record + 1;
    return counts;
  }
  // A record that names no flag a choice could carry is taken as absent: the
  // choices' own flags (their third operand) size the bitmap then.
  uint32_t m = 0;
  WalkInstructions(image, [&](uint32_t ip, uint32_t op, uint32_t len) {
    if (op != kOpChoiceWithBranchFlag) return true;
    const uint32_t flag = InstructionWord(image, ip, len, 3);
    if (IsBranchFlagNumber(flag) && flag > m) m = flag;
    return true;
  });
  counts.branchFlags =
      m >= static_cast<uint32_t>(kMinBranchFlagCount) ? static_cast<int32_t>(m) + 1 : kMinBranchFlagCount;
  return counts;
}

void InstallScenario(ScenarioImage&& image, FileNameTable&& names, TextData&& text) {
  g_ScenarioData = std::move(image);
  g_FileNameTable = std::move(names);
  g_TextData = std::move(text);
  InvalidateDecodedCode();
}

int InstallScenarioFiles(ByteReader& scenario, ByteReader& fileNames, ByteReader& textData, SystemDataCounts* counts) {
  ScenarioImage image;
  FileNameTable names;
  TextData text;
  if (!ParseScenarioImage(scenario, &image) || !ParseFileNameTable(fileNames, &names) ||
      !ParseTextData(textData, kTextDataSeed, &text)) {
    return 0;
  }
  if (counts) *counts = ComputeSystemDataCounts(image, names);
  InstallScenario(std::move(image), std::move(names), std::move(text));
  return 1;
}

void FreeScenario() {
  g_ScenarioData = ScenarioImage();
  g_FileNameTable = FileNameTable();
  g_TextData = TextData();
  InvalidateDecodedCode();
}

const uint8_t* GetScenarioCode() {
  if (g_ScenarioData.code.size() < kScenarioCodeStart) return nullptr;
  return g_ScenarioData.code.data() + kScenarioCodeStart;
}

uint32_t GetScenarioCodeEnd() { return static_cast<uint32_t>(g_ScenarioData.code.size()); }

const char* GetFileNameEntry(int32_t n) {
  if (n > g_FileNameTable.count) {
    // 0 and negative numbers mean no file; one past the table is a damaged scenario.
    const std::string number = std::to_string(n);
    const std::string why = "is past the file-name table of filename.dat (" + std::to_string(g_FileNameTable.count) +
                            " names): no file is used";
    WarnUnusableData("file number", number.c_str(), why.c_str());
    return nullptr;
  }
  if (n < 1) return nullptr;
  return g_FileNameTable.entries[static_cast<size_t>(n - 1)].name;
}

const char* GetFileNameVariant(int32_t flag, int32_t n) {
  const char* name = GetFileNameEntry(n);
  if (!name || flag == 0) return name;
  // Each "." gains a "z" before it; a name without "." gets one at the end.
  // A name of 32 dots would need 65 bytes; such a copy is cut to the buffer.
  size_t o = 0;
  bool dotted = false;
  for (const char* p = name; *p && o + 2 < sizeof(g_FileNameVariant); ++p) {
    if (*p == '.') {
      g_FileNameVariant[o++] = 'z';
      dotted = true;
    }
    g_FileNameVariant[o++] = *p;
  }
  if (!dotted && o + 1 < sizeof(g_FileNameVariant)) g_FileNameVariant[o++] = 'z';
  g_FileNameVariant[o] = 0;
  return g_FileNameVariant;
}

const char* GetTextData(int32_t offset) {
  if (offset <= 0 || static_cast<uint32_t>(offset) >= g_TextData.size) return nullptr;
  return &g_TextData.bytes[static_cast<size_t>(offset)];
}

int FindHeaderRecordValue(uint32_t opcode, int k, int32_t* out) {
  return FindHeaderRecordValueIn(g_ScenarioData, opcode, k, out);
}

uint32_t MaxHeaderRecordValue(uint32_t opcode, int k) { return MaxHeaderRecordValueIn(g_ScenarioData, opcode, k); }

int HasOldFormatMarker() { return FindHeaderRecordValueIn(g_ScenarioData, kOpOldFormatMarker, 0, nullptr); }

uint32_t FindScenarioMarker(int32_t id) {
  uint32_t found = 0;
  const uint32_t want = static_cast<uint32_t>(id);
  WalkInstructions(g_ScenarioData, [&](uint32_t ip, uint32_t op, uint32_t len) {
    if ((op == kOpSavePoint && InstructionWord(g_ScenarioData, ip, len, 1) == want) ||
        (op == kOpMessage && InstructionWord(g_ScenarioData, ip, len, 4) == want)) {
      found = ip;
      return false;
    }
    return true;
  });
  return found;
}
