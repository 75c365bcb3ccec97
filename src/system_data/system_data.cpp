/*
 * Keeps the player's persistent state in one heap block laid out like the unscrambled save file:
 * header, four sections, settings record. AllocateSystemData has to run first, since
 * AdoptStoredSystemData and BuildSystemDataStream refuse to work without a block. The three
 * bitmaps are read and changed in place through pointers into the block. Bank 2, the settings, the
 * player name and the voice table live in their own globals instead; adopting a file copies them
 * out, and building a stream copies them back in. Marking text read also triggers a periodic
 * write.
 */
#include "system_data/system_data.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/frame_clock.h"
#include "core/byte_io.h"
#include "system_data/scrambler.h"
#include "system_data/settings.h"
#include "system_data/system_data_file.h"
#include "system_data/system_variables.h"
#include "system_data/voice_table.h"

uint8_t* g_SystemData = nullptr;
uint32_t g_SystemDataSize = 1024;
// These three point into g_SystemData and own nothing, so they become invalid whenever the block
// is freed.
uint8_t* g_ReadTextBits = nullptr;
uint8_t* g_SeenFileBits = nullptr;
uint8_t* g_BranchBits = nullptr;
// Counts are in bits as the scenario gave them, not the rounded section size, so indices that fall
// in the padding bits are refused.
uint32_t g_ReadTextBitCount = 0;
uint32_t g_SeenFileBitCount = 0;
uint32_t g_BranchBitCount = 0;
SystemDataLayout g_SystemDataLayout;

namespace {

// Header offsets of the four section sizes (28 is a zero word).
constexpr size_t kSectionSizeOffsets[kSystemDataSections] = {16, 20, 24, 32};
// Keeps the block and its scrambled copy within 32-bit sizes.
constexpr uint64_t kMaxPlainSize = 0x70000000;
constexpr int kMarksPerWrite = 10;

// Counts successful marks only; it goes back to 0 at each periodic write and through
// ResetTextMarkCount.
int g_TextMarksSinceWrite = 0;

// The 23 setting words in record order, with their offsets in the record.
struct SettingWord {
  // Exactly one of the two pointers is set in each entry; CaptureSettings and ApplySettings test u
  // and otherwise dereference i.
  uint32_t* u;
  int32_t* i;
};
// The order is the file format: entry k is stored at byte 4 * k, so g_BgmVolume, entry 17, sits at
// 68. Moving an entry would load old files into the wrong settings.
const SettingWord kSettingWords[kSettingWordCount] = {
    {&g_WindowPos, nullptr},            // 0
    {&g_SettingsFlags, nullptr},        // 4
    {nullptr, &g_ClickMarkFile},        // 8
    {&g_PlayOptions, nullptr},          // 12
    {&g_InactiveOptions, nullptr},      // 16
    {nullptr, &g_AutoClickMarkFile},    // 20
    {&g_TotalPlayMs, nullptr},          // 24
    {&g_TotalPlayHours, nullptr},       // 28
    {&g_SavePlayMs, nullptr},           // 32
    {&g_SavePlayHours, nullptr},        // 36
    {nullptr, &g_FullscreenMode},       // 40
    {nullptr, &g_MessageWindowAlpha},   // 44
    {nullptr, &g_SystemCursorKind},     // 48
    {nullptr, &g_CursorIdleFrames},     // 52
    {nullptr, &g_TextSpeed},            // 56
    {&g_AutoAdvanceSettings, nullptr},  // 60
    {nullptr, &g_MovieVolume},          // 64
    {nullptr, &g_BgmVolume},            // 68
    {nullptr, &g_VoiceVolume},          // 72
    {nullptr, &g_SeVolume},             // 76
    {nullptr, &g_SystemSeVolume},       // 80
    {nullptr, &g_SecondVoiceVolume},    // 84
    {&g_WindowPos2, nullptr},           // 88
};
constexpr size_t kSettingWordsEnd = 4 * kSettingWordCount;  // 92, then 36 zero bytes

// The settings record as stored.
struct SettingsRecord {
  // Values in host form; the record is read and written field by field, so padding inside this
  // struct never reaches the file.
  uint32_t words[kSettingWordCount] = {};
  PlayerNameRecord playerName;
  VoiceTableEntry voices[kVoiceTableEntries] = {};
};

// Rounds up to whole bytes, then to whole 32-bit words: 33 bits need 5 bytes and take 8, while 0
// or a negative count takes none.
uint64_t BitmapBytes(int32_t bits) {
  uint64_t n = bits > 0 ? static_cast<uint64_t>(bits) : 0;
  return ((n + 7) / 8 + 3) & ~uint64_t{3};
}

// A text field from the file always ends inside its field.
bool ReadTextField(ByteReader& in, char* out, size_t n) {
  if (!in.Bytes(out, n)) return false;
  // Costs a field without a terminator its last byte, but keeps later string reads inside the
  // field.
  out[n - 1] = 0;
  return true;
}

// Must consume fields in exactly the order WriteSettingsRecord emits them. On false the record may
// be half filled, so the caller reads into a local and applies it only on success.
bool ReadSettingsRecord(ByteReader& in, SettingsRecord* out) {
  for (uint32_t& w : out->words) {
    if (!in.U32(w)) return false;
  }
  if (!in.Skip(kSettingsPlayerNameOffset - kSettingWordsEnd)) return false;
  PlayerNameRecord& name = out->playerName;
  if (!in.I32(name.isDefault) || !ReadTextField(in, name.defaultName, kPlayerNameBytes) ||
      !ReadTextField(in, name.currentName, kPlayerNameBytes))
    return false;
  for (VoiceTableEntry& e : out->voices) {
    if (!ReadTextField(in, e.name, kVoiceNameBytes) || !in.I32(e.volume) || !in.I32(e.voiceId)) return false;
  }
  return true;
}

void WriteSettingsRecord(ByteWriter& out, const SettingsRecord& record) {
  for (uint32_t w : record.words) out.U32(w);
  out.Zeros(kSettingsPlayerNameOffset - kSettingWordsEnd);
  out.I32(record.playerName.isDefault);
  out.Raw(record.playerName.defaultName, kPlayerNameBytes);
  out.Raw(record.playerName.currentName, kPlayerNameBytes);
  for (const VoiceTableEntry& e : record.voices) {
    out.Raw(e.name, kVoiceNameBytes);
    out.I32(e.volume);
    out.I32(e.voiceId);
  }
}

void CaptureSettings(SettingsRecord* record) {
  for (int k = 0; k < kSettingWordCount; ++k) {
    const SettingWord& w = kSettingWords[k];
    // The cast keeps the bit pattern of negative values, and ApplySettings casts it back.
    record->words[k] = w.u ? *w.u : static_cast<uint32_t>(*w.i);
  }
  record->playerName = g_PlayerName;
  std::memcpy(record->voices, g_VoiceTable, sizeof(g_VoiceTable));
}

void ApplySettings(const SettingsRecord& record) {
  for (int k = 0; k < kSettingWordCount; ++k) {
    const SettingWord& w = kSettingWords[k];
    if (w.u)
      *w.u = record.words[k];
    else
      *w.i = static_cast<int32_t>(record.words[k]);
  }
  // A word is bounded as its script setter bounds it: one the engine could
  // not use takes its default.
  if (!IsFullscreenMode(g_FullscreenMode)) g_FullscreenMode = kDefaultFullscreenMode;
  g_PlayerName = record.playerName;
  std::memcpy(g_VoiceTable, record.voices, sizeof(g_VoiceTable));
}

// The magic and five words make 36 bytes, and zeros fill the rest up to 64. The positions written
// here must agree with kSectionSizeOffsets, which the parser uses.
void WriteHeader(ByteWriter& out, const SystemDataLayout& layout) {
  out.Raw(kSystemDataMagic, kSystemDataMagicSize);
  out.U32(layout.sectionSize[kSectionSystemVariables]);
  out.U32(layout.sectionSize[kSectionReadText]);
  out.U32(layout.sectionSize[kSectionSeenFiles]);
  out.U32(0);
  out.U32(layout.sectionSize[kSectionBranchFlags]);
  out.Zeros(kSystemDataHeaderSize - 36);
}

// Offsets follow from the sizes: sections back to back after the header, the
// settings record after them.
bool FinishLayout(const uint64_t (&sizes)[kSystemDataSections], SystemDataLayout* out) {
  uint64_t at = kSystemDataHeaderSize;
  for (int k = 0; k < kSystemDataSections; ++k) {
    if (sizes[k] > kMaxPlainSize) return false;
    out->sectionSize[k] = static_cast<uint32_t>(sizes[k]);
    out->sectionOffset[k] = static_cast<size_t>(at);
    at += sizes[k];
  }
  out->settingsOffset = static_cast<size_t>(at);
  at += kSettingsRecordSize;
  if (at > kMaxPlainSize) return false;
  out->plainSize = static_cast<size_t>(at);
  return true;
}

// The section may hold more words than bank 2 or fewer, so both copy directions use the smaller
// count. Words beyond the bank stay in the block and are written back as loaded.
uint32_t LiveVariableCount() {
  uint32_t n = g_SystemDataLayout.sectionSize[kSectionSystemVariables] / 4;
  return n < static_cast<uint32_t>(kVariableBankSize) ? n : static_cast<uint32_t>(kVariableBankSize);
}

bool TestBit(const uint8_t* bits, uint32_t count, int32_t n) {
  // The negative test comes before the cast, which would otherwise turn n into a huge unsigned
  // index.
  if (!g_SystemData || !bits || n < 0 || static_cast<uint32_t>(n) >= count) return false;
  // Lowest bit first: n = 13 is bit 5 of byte 1.
  return (bits[n >> 3] >> (n & 7)) & 1;
}

bool SetBit(uint8_t* bits, uint32_t count, int32_t n) {
  if (!g_SystemData || !bits || n < 0 || static_cast<uint32_t>(n) >= count) return false;
  bits[n >> 3] = static_cast<uint8_t>(bits[n >> 3] | (1u << (n & 7)));
  return true;
}

}  // namespace

// With 100 variables, 33 message ids and nothing else, the sections take 400, 8, 0 and 0 bytes,
// the settings start at 472 and the block is 3228 bytes long.
bool ComputeSystemDataLayout(const SystemDataCounts& counts, SystemDataLayout* out) {
  const uint64_t sizes[kSystemDataSections] = {
      counts.systemVariables > 0 ? 4 * static_cast<uint64_t>(counts.systemVariables) : 0,
      BitmapBytes(counts.messageIds), BitmapBytes(counts.fileNames), BitmapBytes(counts.branchFlags)};
  return FinishLayout(sizes, out);
}

bool ParseStoredSystemDataLayout(const uint8_t* plain, size_t size, SystemDataLayout* out) {
  ByteReader in(plain, size);
  uint64_t sizes[kSystemDataSections];
  for (int k = 0; k < kSystemDataSections; ++k) {
    uint32_t v;
    if (!in.Seek(kSectionSizeOffsets[k]) || !in.U32(v) || v % 4 != 0) return false;
    sizes[k] = v;
  }
  // Built in a local so that out stays untouched on failure. The image may be longer than the
  // layout needs, but not shorter.
  SystemDataLayout layout;
  if (!FinishLayout(sizes, &layout) || layout.plainSize > size) return false;
  *out = layout;
  return true;
}

bool AllocateSystemData(const SystemDataCounts& counts) {
  // The old block goes first, so a failure below leaves no block rather than a stale one with
  // other sizes.
  FreeSystemData();
  SystemDataLayout layout;
  if (!ComputeSystemDataLayout(counts, &layout)) return false;
  ByteWriter header;
  WriteHeader(header, layout);
  if (header.Size() != kSystemDataHeaderSize) return false;
  // The trailing parentheses zero the block, so every bitmap starts clear even when no file is
  // adopted.
  uint8_t* block = new (std::nothrow) uint8_t[layout.plainSize]();
  if (!block) return false;
  std::memcpy(block, header.Bytes().data(), kSystemDataHeaderSize);
  g_SystemData = block;
  g_SystemDataSize = static_cast<uint32_t>(layout.plainSize);
  g_SystemDataLayout = layout;
  g_ReadTextBits = block + layout.sectionOffset[kSectionReadText];
  g_SeenFileBits = block + layout.sectionOffset[kSectionSeenFiles];
  g_BranchBits = block + layout.sectionOffset[kSectionBranchFlags];
  g_ReadTextBitCount = counts.messageIds > 0 ? static_cast<uint32_t>(counts.messageIds) : 0;
  g_SeenFileBitCount = counts.fileNames > 0 ? static_cast<uint32_t>(counts.fileNames) : 0;
  g_BranchBitCount = counts.branchFlags > 0 ? static_cast<uint32_t>(counts.branchFlags) : 0;
  return true;
}

void FreeSystemData() {
  delete[] g_SystemData;
  g_SystemData = nullptr;
  // Back to the value held before any block was sized.
  g_SystemDataSize = 1024;
  g_SystemDataLayout = SystemDataLayout();
  g_ReadTextBits = g_SeenFileBits = g_BranchBits = nullptr;
  g_ReadTextBitCount = g_SeenFileBitCount = g_BranchBitCount = 0;
}

bool AdoptStoredSystemData(const uint8_t* stream, size_t size) {
  // A stream is whole groups of 273 bytes plus one more byte, each group giving up to 256 plain
  // bytes: 274 bytes give a capacity of 256.
  if (!g_SystemData || !stream || size % 273 != 1) return false;
  const size_t plainCapacity = size / 273 * 256;
  std::unique_ptr<uint8_t[]> plain(new (std::nothrow) uint8_t[plainCapacity ? plainCapacity : 1]);
  if (!plain) return false;
  const size_t n = UnscrambleSystemData(stream, plain.get(), size);
  SystemDataLayout stored;
  if (n == 0 || !ParseStoredSystemDataLayout(plain.get(), n, &stored)) return false;
  // Parsing has proved that the whole record lies inside the plain image. It is read completely
  // before any live state changes, so a refusal leaves everything as it was.
  ByteReader record(plain.get() + stored.settingsOffset, kSettingsRecordSize);
  SettingsRecord settings;
  if (!ReadSettingsRecord(record, &settings)) return false;

  // A section that grew keeps the stored bits and leaves the new ones clear; one
  // that shrank drops what lies beyond its new size.
  const SystemDataLayout& live = g_SystemDataLayout;
  for (int k = 0; k < kSystemDataSections; ++k) {
    // With 8 stored bytes and 12 live ones, 8 are copied and the last 4 cleared. The live header
    // is left alone because it describes the live sizes, not the stored ones.
    uint32_t keep = stored.sectionSize[k] < live.sectionSize[k] ? stored.sectionSize[k] : live.sectionSize[k];
    uint8_t* to = g_SystemData + live.sectionOffset[k];
    std::memcpy(to, plain.get() + stored.sectionOffset[k], keep);
    std::memset(to + keep, 0, live.sectionSize[k] - keep);
  }
  const uint8_t* vars = g_SystemData + live.sectionOffset[kSectionSystemVariables];
  const uint32_t count = LiveVariableCount();
  // Walks the whole bank, not just count, so words without a stored value become 0 instead of
  // keeping what they held.
  for (uint32_t v = 0; v < static_cast<uint32_t>(kVariableBankSize); ++v)
    g_VarBank2[v] = v < count ? static_cast<int32_t>(LoadU32LE(vars + 4 * v)) : 0;
  ApplySettings(settings);
  return true;
}

// Leaves the block itself alone; the bitmaps are already clear from the allocation when this
// follows a failed load.
void ApplySystemDataDefaults(int32_t desktopRight, int32_t desktopBottom) {
  ApplySettingsDefaults(desktopRight, desktopBottom);
  ResetSystemVariables();
  ClearVoiceTable();
}

bool BuildSystemDataStream(std::vector<uint8_t>* stream) {
  if (!g_SystemData) return false;
  const SystemDataLayout& live = g_SystemDataLayout;
  uint8_t* vars = g_SystemData + live.sectionOffset[kSectionSystemVariables];
  const uint32_t count = LiveVariableCount();
  // Only bank 2 and the settings need copying in, since marks change the bitmaps directly in the
  // block.
  for (uint32_t v = 0; v < count; ++v) StoreU32LE(vars + 4 * v, static_cast<uint32_t>(g_VarBank2[v]));

  SettingsRecord settings;
  CaptureSettings(&settings);
  ByteWriter record;
  WriteSettingsRecord(record, settings);
  // The copy below takes a fixed number of bytes, so a record of another length must not reach it.
  if (record.Size() != kSettingsRecordSize) return false;
  std::memcpy(g_SystemData + live.settingsOffset, record.Bytes().data(), kSettingsRecordSize);

  stream->assign(ScrambledSystemDataSize(live.plainSize), 0);
  ScrambleSystemData(g_SystemData, stream->data(), live.plainSize);
  return true;
}

void ResetTextMarkCount() { g_TextMarksSinceWrite = 0; }

bool IsTextRead(int32_t messageId) { return TestBit(g_ReadTextBits, g_ReadTextBitCount, messageId); }

// Returns 1 once the bit is set, whether or not the periodic write succeeds.
int MarkTextRead(int32_t messageId) {
  if (!SetBit(g_ReadTextBits, g_ReadTextBitCount, messageId)) return 0;
  // Repeated marks of one message count too: the write follows the reading.
  if (++g_TextMarksSinceWrite >= kMarksPerWrite) {
    // Cleared before writing, so after a failed write the next try comes ten marks later, not on
    // the very next mark.
    g_TextMarksSinceWrite = 0;
    WriteSystemData();
  }
  return 1;
}

bool IsFileSeen(int32_t fileIndex) {
  // File 1 uses bit 0. Testing for a positive index first also keeps the subtraction from
  // overflowing.
  return fileIndex > 0 && TestBit(g_SeenFileBits, g_SeenFileBitCount, fileIndex - 1);
}

// Does not count towards the periodic write; the bit reaches the file with whichever write comes
// next.
int MarkFileSeen(int32_t fileIndex) {
  return fileIndex > 0 && SetBit(g_SeenFileBits, g_SeenFileBitCount, fileIndex - 1) ? 1 : 0;
}

bool IsBranchFlagSet(int32_t n) { return TestBit(g_BranchBits, g_BranchBitCount, n); }

int SetBranchFlag(int32_t n) { return SetBit(g_BranchBits, g_BranchBitCount, n) ? 1 : 0; }
