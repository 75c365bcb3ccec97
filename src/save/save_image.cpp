// The save image: its blocks in their fixed order, the information block's
// words gathered from their owners, the check walk over a whole image and the
// restore that follows it.
#include "save/save_image.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/frame_clock.h"
#include "base/glyph_fonts.h"
#include "effects/frame_bars.h"
#include "effects/sprite_field.h"
#include "effects/weather.h"
#include "graphics/object_creation.h"
#include "graphics/object_save_block.h"
#include "graphics/object_table.h"
#include "movie/movie_playback.h"
#include "sound/sound_requests.h"
#include "system_data/settings.h"
#include "text/message_history.h"
#include "text/text_windows.h"
#include "ui/button_group.h"
#include "ui/choice_menu.h"
#include "ui/history_screen.h"
#include "ui/hover_areas.h"
#include "ui/scroll_bar.h"
#include "vm/call_stack.h"
#include "vm/context_levels.h"
#include "vm/interpreter.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

// BuildSaveImage sets this before it packs the information block, and UnpackInfo writes it back
// through its registered field.
int32_t g_ResumeMarkerId;
ThumbnailSize g_ThumbnailSize;
// The contents count only while captured is true. BuildSaveImage clears that flag before it writes
// and sets it again at the end.
SaveBuffers g_SaveBuffers;
// Each write function answers a block's size when given a null writer and appends the bytes when
// given a real one. A null function pointer is allowed: it writes nothing, and its check and
// restore pass without reading.
SaveBlockProvider g_SaveBlockProviders[kSaveBlockCount];
SaveImageHooks g_SaveImageHooks;

namespace {

// Set once a capture or a load has given g_ResumeMarkerId a resume point.
bool g_HaveResumePoint;

// Why the last check refused an image, for the one line its load prints.
char g_Refusal[128];

// Returns false in every case, so a check can refuse and leave in one statement. Longer text is
// cut to fit g_Refusal.
[[gnu::format(printf, 1, 2)]] bool Refuse(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_Refusal, sizeof g_Refusal, format, args);
  va_end(args);
  return false;
}

// --- the information block's fields ----------------------------------------

struct InfoField {
  // Index of the field's first 32-bit word in the information block; its byte offset is 4 * word.
  uint32_t word;
  uint32_t bytes;
  int32_t* words;  // counted words, or
  char* text;      // bytes
};
constexpr int kMaxInfoFields = 64;
InfoField g_InfoFields[kMaxInfoFields];
int g_InfoFieldCount;

// Registers a field, or replaces the one that starts at the same word, so an owner may register
// again with new storage. The word is tested first so that the subtraction cannot wrap: a field
// starting two words before the end may hold at most 8 bytes.
void AddInfoField(const InfoField& f) {
  if (f.word >= kSaveInfoWords || f.bytes > (kSaveInfoWords - f.word) * 4) return;
  for (int i = 0; i < g_InfoFieldCount; ++i) {
    if (g_InfoFields[i].word == f.word) {
      g_InfoFields[i] = f;
      return;
    }
  }
  if (g_InfoFieldCount < kMaxInfoFields) g_InfoFields[g_InfoFieldCount++] = f;
}

// Null means that no owner has registered a field starting at this word. A word inside a longer
// field is not found.
const InfoField* FindInfoField(uint32_t word) {
  for (int i = 0; i < g_InfoFieldCount; ++i) {
    if (g_InfoFields[i].word == word) return &g_InfoFields[i];
  }
  return nullptr;
}

// There is no range check here; the caller must keep word below kSaveInfoWords.
uint32_t InfoWord(const uint8_t* info, uint32_t word) { return LoadU32LE(info + 4 * word); }

// Gathers the block from the live storage behind the registered fields. Clearing it first makes
// the words without an owner 0 instead of leftover stack bytes, since BuildSaveImage passes an
// uninitialised array.
void PackInfo(uint8_t* info) {
  std::memset(info, 0, kSaveInfoBytes);
  for (int i = 0; i < g_InfoFieldCount; ++i) {
    const InfoField& f = g_InfoFields[i];
    uint8_t* at = info + 4 * f.word;
    if (f.text) {
      std::memcpy(at, f.text, f.bytes);
    } else {
      for (uint32_t k = 0; k < f.bytes / 4; ++k) StoreU32LE(at + 4 * k, static_cast<uint32_t>(f.words[k]));
    }
  }
  // Written after the fields, so that no registered field can replace the magic number.
  StoreU32LE(info + 4 * kInfoMagic, kSaveInfoMagic);
  // The play time is filled in when the image goes to a slot.
  StoreU32LE(info + 4 * kInfoPlayMs, 0);
  StoreU32LE(info + 4 * kInfoPlayHours, 0);
}

// Writes the block back into the owners' live storage, with no checks of its own, so CheckInfo
// must have accepted the block first. The magic and format words are skipped: the format belongs
// to the running scenario, and CheckInfo compares against that value.
void UnpackInfo(const uint8_t* info) {
  for (int i = 0; i < g_InfoFieldCount; ++i) {
    const InfoField& f = g_InfoFields[i];
    if (f.word == kInfoMagic || f.word == kInfoFormat) continue;
    const uint8_t* at = info + 4 * f.word;
    if (f.text) {
      std::memcpy(f.text, at, f.bytes);
      f.text[f.bytes - 1] = 0;  // saved texts always end inside their field
    } else {
      for (uint32_t k = 0; k < f.bytes / 4; ++k) f.words[k] = static_cast<int32_t>(LoadU32LE(at + 4 * k));
    }
  }
  // The play time goes to its owner by call, not through a field. An image straight from
  // BuildSaveImage passes 0 for both parts.
  SetSavePlayTime(InfoWord(info, kInfoPlayHours), InfoWord(info, kInfoPlayMs));
}

// The message window's button group: a group number, or -1 for none (all
// its command ever stores).
bool IsSavedMessageButtonGroup(uint32_t group) {
  // The unsigned compare also rejects the other negative numbers: -2 becomes 0xFFFFFFFE, which is
  // neither below the limit nor the value for none.
  return group < static_cast<uint32_t>(kMaxButtonGroups) || group == 0xFFFFFFFFu;
}

bool CheckInfo(const uint8_t* info) {
  if (InfoWord(info, kInfoMagic) != kSaveInfoMagic) return Refuse("it is no save image");
  if (!IsSavedMessageButtonGroup(InfoWord(info, kInfoMessageButtonGroup))) {
    return Refuse("its message window button group is out of range");
  }
  // The format is compared only when an owner has registered it. That field must be registered as
  // words, because words[0] is read here.
  if (const InfoField* format = FindInfoField(kInfoFormat)) {
    if (InfoWord(info, kInfoFormat) != static_cast<uint32_t>(format->words[0])) {
      return Refuse("it was saved by a scenario of another format");
    }
  }
  // The levels lie one after another, so k is level * kEventHandlerSlots + slot, as
  // RegisterLowerInfoFields lays them out. An offset of 0 passes as an empty slot.
  for (uint32_t k = 0; k < static_cast<uint32_t>(kContextLevels * kEventHandlerSlots); ++k) {
    const int32_t offset = static_cast<int32_t>(InfoWord(info, kInfoHandlers + k));
    if (offset != 0 && !IsValidJumpTarget(offset)) return Refuse("an event handler is outside the code");
  }
  // The default glyph font: a set type needs a size a glyph can have.
  const int32_t glyphFontType = static_cast<int32_t>(InfoWord(info, kInfoChoiceStyle + 8));
  const int32_t glyphFontSize = static_cast<int32_t>(InfoWord(info, kInfoChoiceStyle + 9));
  // With type 0 the saved size is not looked at, because ApplySavedGlyphFont then uses 28 in its
  // place.
  if (glyphFontType != 0 && !IsGlyphFontSizeInRange(glyphFontSize)) {
    return Refuse("its default glyph font size %d is out of range", glyphFontSize);
  }
  // A load resumes at the saved message or save point: a save made before
  // the scenario was changed may name one it no longer has.
  const int32_t marker = static_cast<int32_t>(InfoWord(info, kInfoResumeMarker));
  if (FindScenarioMarker(marker) == 0) return Refuse("its resume point %d is not in the scenario", marker);
  return true;
}

// The default glyph font of the choice and font record, type 1 size 28 when
// none was set.
void ApplySavedGlyphFont(const uint8_t* info) {
  const int32_t type = static_cast<int32_t>(InfoWord(info, kInfoChoiceStyle + 8));
  const int32_t size = static_cast<int32_t>(InfoWord(info, kInfoChoiceStyle + 9));
  if (type == 0) {
    SetDefaultGlyphFont(1, 28);
  } else {
    SetDefaultGlyphFont(type, size);
  }
}

// Empties the field table before filling it, so owners of other fields, such as the format word
// and the message window's button group, must register after this has run.
void RegisterLowerInfoFields() {
  g_InfoFieldCount = 0;
  RegisterSaveInfoWords(kInfoBank1, kVariableBankSize, g_VarBank1);
  RegisterSaveInfoWords(kInfoBank3, kVariableBankSize, g_VarBank3);
  RegisterSaveInfoWords(kInfoRegister, 1, &g_ScriptRegister);
  for (int level = 0; level < kContextLevels; ++level) {
    // One field per level, since each level keeps its slots in its own structure while the image
    // holds them side by side.
    RegisterSaveInfoWords(kInfoHandlers + static_cast<uint32_t>(level * kEventHandlerSlots), kEventHandlerSlots,
                          g_EventHandlerBlock[level].slots);
  }
  // The ratio's 32 bits are saved as they stand, with no numeric conversion.
  RegisterSaveInfoWords(kInfoBgmDuck, 1, reinterpret_cast<int32_t*>(&g_BgmDuckRatio));
  RegisterSaveInfoWords(kInfoDefaultBgmDuck, 1, reinterpret_cast<int32_t*>(&g_DefaultBgmDuckRatio));
  RegisterSaveInfoWords(kInfoResumeMarker, 1, &g_ResumeMarkerId);
  RegisterSaveInfoWords(kInfoSnow, 4, g_SnowSettings);
  RegisterSaveInfoWords(kInfoPetals, 8, g_PetalSettings);
  RegisterSaveInfoWords(kInfoRain, 8, g_RainSettings);
  RegisterSaveInfoWords(kInfoBacklogScreen, kBacklogScreenSettingsWords, g_BacklogScreenSettings);
  RegisterSaveInfoWords(kInfoBacklogLayout, kBacklogLayoutWords, g_BacklogLayout);
  RegisterSaveInfoWords(kInfoThumbnailSize, 1, &g_ThumbnailSize.width);
  RegisterSaveInfoWords(kInfoThumbnailSize + 1, 1, &g_ThumbnailSize.height);
  RegisterSaveInfoWords(kInfoChoiceStyle, kChoiceStyleWords, g_ChoiceStyle);
  RegisterSaveInfoWords(kInfoPlayerName, 1, &g_PlayerName.isDefault);
  RegisterSaveInfoBytes(kInfoPlayerName + 1, kPlayerNameBytes, g_PlayerName.defaultName);
  // The second name starts right behind the first, so kPlayerNameBytes has to be a multiple of 4.
  // With 32 bytes the names would start 1 and 9 words into the record.
  RegisterSaveInfoBytes(kInfoPlayerName + 1 + kPlayerNameBytes / 4, kPlayerNameBytes, g_PlayerName.currentName);
}

// --- the owners' blocks ------------------------------------------------------

uint32_t WriteObjects(ByteWriter* out) { return SaveObjectList(out, kSavedPriorityLimit); }
// The object block has a reader of its own, cut to the announced size, so skipping what is left
// cannot run into the next block.
bool CheckObjects(ByteReader& in) {
  const bool ok = CheckObjectList(in);
  in.Skip(in.Remaining());
  return ok;
}
bool RestoreObjects(ByteReader& in) { return RestoreObjectList(in) != 0; }

bool CheckWindows(ByteReader& in) { return CheckTextWindows(in) != 0; }
bool RestoreWindows(ByteReader& in) { return LoadTextWindows(in) != 0; }

// Frames: a count, then the return offset, wait state and group of each.
bool CheckCalls(ByteReader& in) {
  uint32_t n = 0;
  // The count is bounded before it is multiplied, and the whole list must be present, so the reads
  // in the loop need no tests. Three frames need 36 bytes after the count.
  if (!in.U32(n) || n > static_cast<uint32_t>(kMaxCallFrames) || !in.Has(static_cast<size_t>(n) * 12)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    int32_t offset = 0;
    in.I32(offset);
    in.Skip(8);
    // Unlike an event handler, a frame gets no exemption for offset 0.
    if (!IsValidJumpTarget(offset)) return false;
  }
  return true;
}
bool RestoreCalls(ByteReader& in) { return LoadCallStack(in) != 0; }

// Only the count and the length are checked, not the values. Skipping the snapshots leaves the
// shared reader at the next block.
bool CheckBanks(ByteReader& in) {
  uint32_t n = 0;
  return in.U32(n) && n <= static_cast<uint32_t>(kMaxBankSnapshots) &&
         in.Skip(static_cast<size_t>(n) * kBankSnapshotBytes);
}
bool RestoreBanks(ByteReader& in) { return LoadVariableBankStack(in) != 0; }

// Parses into a local record set that is dropped on return; only the verdict and the reader's new
// position are kept.
bool CheckField(ByteReader& in) {
  EmitterFieldRecords records;
  return ParseEmitterFieldBlock(in, &records);
}

uint32_t WriteHoverBlock(ByteWriter* out) { return static_cast<uint32_t>(SaveHoverAreas(out)); }
// The whole list must fit before any area is touched.
constexpr uint32_t kMaxSavedHoverAreas = 1024;
bool CheckHoverBlock(ByteReader& in) {
  uint32_t n = 0;
  return in.U32(n) && n <= kMaxSavedHoverAreas && in.Skip(static_cast<size_t>(n) * kHoverAreaRecordSize);
}
bool RestoreHoverBlock(ByteReader& in) {
  // The owner works on a raw pointer and answers the bytes it used, 0 for failure. The shared
  // reader has to be moved on by that amount, or the next block would start in the wrong place.
  const size_t used = RestoreHoverAreas(in.Current(), in.Remaining());
  return used != 0 && in.Skip(used);
}

uint32_t WriteFrameBars(ByteWriter* out) {
  if (out) {
    // Zeroed first, so bytes the owner does not set are the same in each save.
    uint8_t block[kFrameBarsBlockSize] = {};
    SaveFrameBarsState(block);
    out->Raw(block, sizeof block);
  }
  return kFrameBarsBlockSize;
}
bool CheckFrameBars(ByteReader& in) { return in.Skip(kFrameBarsBlockSize); }
bool RestoreFrameBars(ByteReader& in) {
  return LoadFrameBarsState(in.Current(), in.Remaining()) != nullptr && in.Skip(kFrameBarsBlockSize);
}

// The scenario's groups: a zero word for a group that does not exist or
// belongs to a menu's level, else the group's own block.
CButton* SavedGroup(int i) {
  CButton* group = g_ButtonGroups[i];
  return group != nullptr && group->level == 0 ? group : nullptr;
}
// The size pass and the write pass take the same path, so their answers agree as long as the
// groups do not change in between. A slot without a saved group costs 4 bytes.
uint32_t WriteButtonGroups(ByteWriter* out) {
  uint32_t size = 0;
  for (int i = 0; i < kSavedButtonGroups; ++i) {
    if (CButton* group = SavedGroup(i)) {
      size += SaveButtonGroup(group, out);
    } else {
      if (out) out->U32(0);
      size += 4;
    }
  }
  return size;
}
bool CheckButtonGroups(ByteReader& in) {
  for (int i = 0; i < kSavedButtonGroups; ++i) {
    uint32_t first = 0, buttons = 0;
    if (!in.U32(first)) return false;
    if (first == 0) continue;
    // A block's first word is its own size, counting that word, and the second is its button
    // count. Both must match this build's constants; the 8 bytes already read are then taken off
    // the skip.
    if (first != static_cast<uint32_t>(kButtonGroupSaveBytes) || !in.U32(buttons) ||
        buttons != static_cast<uint32_t>(kMaxButtons) || !in.Skip(static_cast<uint32_t>(kButtonGroupSaveBytes) - 8)) {
      return false;
    }
  }
  return true;
}
bool RestoreButtonGroups(ByteReader& in) {
  for (int i = 0; i < kSavedButtonGroups; ++i) {
    // A copy of the reader from before the first word, because the group's block includes the size
    // word that is read below to tell an empty slot. Once the group is restored, the main reader
    // takes over the copy's position.
    ByteReader at = in;
    uint32_t first = 0;
    if (!in.U32(first)) return false;
    // The slot stays as TearDown left it: empty, or still holding a menu's group.
    if (first == 0) continue;
    char mask[kButtonNameChars];
    if (!GetSavedButtonGroupName(at, mask)) return false;
    CButton* group = ReplaceButtonGroup(i, 0, mask[0] ? mask : nullptr);
    if (RestoreButtonGroup(group, at) == 0) return false;
    in = at;
  }
  return true;
}

// The control bound to the history screen: a button group (kind 0) or a
// scroll bar (kinds 1 and 2). A load steps over its block.
uint32_t WriteHistoryControl(ByteWriter* out) {
  const int32_t kind = g_BacklogScreenSettings[kSettingsMode];
  const int32_t index = g_BacklogScrollBarIndex;
  uint32_t size = 0;
  if (index > 0 && kind == 0 && index < kMaxButtonGroups && g_ButtonGroups[index]) {
    // The size is asked for first because the length word stands before the block. A control of
    // 100 bytes makes a block of 104; without a control the block is a single zero word.
    size = SaveButtonGroup(g_ButtonGroups[index], nullptr);
    if (out) {
      out->U32(size);
      SaveButtonGroup(g_ButtonGroups[index], out);
    }
  } else if (index > 0 && (kind == 1 || kind == 2) && index < kMaxScrollBars && g_ScrollBars[index]) {
    size = SaveScrollBar(g_ScrollBars[index], nullptr);
    if (out) {
      out->U32(size);
      SaveScrollBar(g_ScrollBars[index], out);
    }
  } else if (out) {
    out->U32(0);
  }
  return 4 + size;
}
// Serves as both check and restore. The length word lets it pass over the control without knowing
// which kind it is.
bool CheckHistoryControl(ByteReader& in) {
  uint32_t n = 0;
  return in.U32(n) && in.Skip(n);
}

// The history block, walked as LoadBacklog reads it: a record without text
// is its header alone.
bool CheckBacklogBlock(ByteReader& in) {
  uint32_t count = 0;
  if (!in.U32(count) || count > static_cast<uint32_t>(kBacklogSavedEntries)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t textSize = 0, nameSize = 0;
    if (!in.U32(textSize) || !in.U32(nameSize) || !in.Skip(kBacklogRecordHeaderBytes - 8)) return false;
    // The sum is widened before adding, so that two large 32-bit sizes do not wrap where size_t is
    // 64 bits. With text 10 and name 4, 14 bytes follow the header; with text 0 the name size is
    // ignored.
    if (textSize != 0 && !in.Skip(static_cast<size_t>(nameSize) + textSize)) return false;
  }
  return true;
}
bool RestoreHistory(ByteReader& in) { return LoadBacklog(in) != 0; }

// --- the walk ----------------------------------------------------------------

// Applies each block's check or restore in the image's order.
class ImageWalk {
 public:
  ImageWalk(const uint8_t* image, size_t size, bool apply, bool historyRequired = false)
      : in_(image, size), apply_(apply), historyRequired_(historyRequired) {}

  // Both passes use this one walk, so check and restore cannot disagree about the order of blocks.
  // The sizes of the first two blocks come first, which lets the information block behind them be
  // reached before either is read. It is applied after the objects and before the text windows.
  bool Run() {
    // A default reason that CheckInfo replaces with a more exact one. It stays in g_Refusal even
    // when the check succeeds.
    if (!apply_) Refuse("it is cut short or damaged");
    uint32_t sizeA = 0, sizeB = 0;
    ByteReader objects, windows, info;
    if (!in_.U32(sizeA) || !in_.U32(sizeB) || !in_.Sub(sizeA, objects) || !in_.Sub(sizeB, windows) ||
        !in_.Sub(kSaveInfoBytes, info)) {
      return false;
    }
    const uint8_t* infoBytes = info.Current();
    if (!apply_ && !CheckInfo(infoBytes)) return false;
    if (!Block(kBlockObjects, objects)) return false;
    if (apply_) {
      UnpackInfo(infoBytes);
      ApplySavedGlyphFont(infoBytes);
      g_HaveResumePoint = true;
    }
    if (!Block(kBlockTextWindows, windows)) return false;
    for (SaveBlockId id :
         {kBlockCallStack, kBlockBankSnapshots, kBlockSpriteField, kBlockHoverAreas, kBlockFrameBars}) {
      // From here on the blocks share one reader and carry no common length word, so each step
      // must consume exactly its own bytes. The order has to match the one in BuildSaveImage.
      if (!Block(id, in_)) return false;
    }
    uint32_t group = 0;
    // The group is stored twice, in the information block and here. On a restore this copy is
    // written last and wins over the one from UnpackInfo.
    if (!in_.U32(group) || !IsSavedMessageButtonGroup(group)) return false;
    if (apply_) {
      if (const InfoField* f = FindInfoField(kInfoMessageButtonGroup)) f->words[0] = static_cast<int32_t>(group);
    }
    uint32_t marker = 0;
    // The end marker shows that the steps before it consumed the right number of bytes; a block
    // read too short or too long puts other data here.
    if (!Block(kBlockButtonGroups, in_) || !Block(kBlockHistoryControl, in_) || !in_.U32(marker) ||
        marker != kSaveImageEndMarker) {
      return false;
    }
    // An image without a history part (the quick save) keeps the live history;
    // a numbered slot always holds one.
    if (in_.Remaining() < 4) return !historyRequired_;
    // Four bytes are enough for a history count, so a lone zero word is taken as a history with no
    // entries.
    return Block(kBlockHistory, in_);
  }

 private:
  bool Block(SaveBlockId id, ByteReader& in) {
    const SaveBlockProvider& p = g_SaveBlockProviders[id];
    // A provider without a step leaves the reader where it is, which fits a block that was written
    // with size 0.
    bool (*step)(ByteReader&) = apply_ ? p.restore : p.check;
    return step ? step(in) : true;
  }

  ByteReader in_;
  bool apply_;
  bool historyRequired_;
};

// The live scene that an image replaces.
void TearDown() {
  if (g_SaveImageHooks.tearDownScript) g_SaveImageHooks.tearDownScript();
  // The scenario's groups and group 0 go; a menu's own groups stay.
  for (int i = 0; i < kMaxButtonGroups; ++i) {
    // Group 0 is deleted whatever its level.
    if (g_ButtonGroups[i] && (i == 0 || g_ButtonGroups[i]->level == 0)) DeleteButtonGroup(i);
  }
  FreeScrollBars();
  DeleteChoiceMenu();
  FreeEmitterField();
  ClearSnow();
  ClearPetals();
  ClearRain();
  ClearObjectsForLoad();
  CloseFullscreenMovie();
  DestroyAllTextWindows();
  ClearCallStack();
}

// With a step of 4096, 5000 becomes 8192, while 4096 and 0 stay as they are.
size_t RoundUp(size_t n) { return (n + kSaveBufferStep - 1) / kSaveBufferStep * kSaveBufferStep; }

// Grows a buffer to hold n bytes; what it held is dropped.
void Reserve(std::vector<uint8_t>& buffer, size_t n) {
  // A buffer that is already large enough keeps its contents, so callers clear it after this call.
  if (buffer.capacity() >= n) return;
  std::vector<uint8_t> grown;
  grown.reserve(RoundUp(n));
  buffer.swap(grown);
}

// A block's bytes must be what its size answer announced.
bool WriteBlock(SaveBlockId id, ByteWriter& out, uint32_t announced) {
  // Measured as a difference, because the writer already holds the blocks before this one.
  const size_t before = out.Size();
  if (g_SaveBlockProviders[id].write) g_SaveBlockProviders[id].write(&out);
  return out.Size() - before == announced;
}

}  // namespace

// The storage pointer is kept and used at each later capture and load, so the storage must outlive
// the registration. The count is bounded before it is multiplied by 4, so the product stays in
// range. Null storage or a count of 0 registers nothing.
void RegisterSaveInfoWords(uint32_t word, uint32_t count, int32_t* storage) {
  if (storage && count > 0 && count <= kSaveInfoWords) AddInfoField(InfoField{word, count * 4, storage, nullptr});
}

// The length is in bytes but the position is still in words. A load ends the text in the last byte
// of the field, so that byte cannot carry text.
void RegisterSaveInfoBytes(uint32_t word, uint32_t bytes, char* storage) {
  if (storage && bytes > 0 && bytes <= kSaveInfoBytes) AddInfoField(InfoField{word, bytes, nullptr, storage});
}

// Overwrites whatever providers were set before, so a replacement has to be installed after this
// call.
void ResetSaveBlockProviders() {
  g_SaveBlockProviders[kBlockObjects] = {&WriteObjects, &CheckObjects, &RestoreObjects};
  g_SaveBlockProviders[kBlockTextWindows] = {&SaveTextWindows, &CheckWindows, &RestoreWindows};
  g_SaveBlockProviders[kBlockCallStack] = {&SaveCallStack, &CheckCalls, &RestoreCalls};
  g_SaveBlockProviders[kBlockBankSnapshots] = {&SaveVariableBankStack, &CheckBanks, &RestoreBanks};
  g_SaveBlockProviders[kBlockSpriteField] = {&SaveEmitterField, &CheckField, &RestoreEmitterField};
  g_SaveBlockProviders[kBlockHoverAreas] = {&WriteHoverBlock, &CheckHoverBlock, &RestoreHoverBlock};
  g_SaveBlockProviders[kBlockFrameBars] = {&WriteFrameBars, &CheckFrameBars, &RestoreFrameBars};
  g_SaveBlockProviders[kBlockButtonGroups] = {&WriteButtonGroups, &CheckButtonGroups, &RestoreButtonGroups};
  g_SaveBlockProviders[kBlockHistoryControl] = {&WriteHistoryControl, &CheckHistoryControl, &CheckHistoryControl};
  g_SaveBlockProviders[kBlockHistory] = {&SaveBacklog, &CheckBacklogBlock, &RestoreHistory};
}

// Works in two passes: each block first announces its size, then writes, and any difference gives
// up the capture. Returning 0 before the image buffer is touched keeps an earlier capture; a
// failure while writing loses it.
int BuildSaveImage(int32_t markerId) {
  if (HasSnapshotObjects()) return 0;
  const SaveBlockProvider* p = g_SaveBlockProviders;
  uint32_t sizes[kSaveBlockCount] = {};
  // Counts on kBlockHistory having the highest id of the blocks. The history is sized and written
  // separately below.
  for (int id = 0; id < kBlockHistory; ++id) sizes[id] = p[id].write ? p[id].write(nullptr) : 0;
  // No object block means graphics are not running: nothing to capture.
  if (sizes[kBlockObjects] == 0) return 0;
  // Has to be set before PackInfo, which reads it through the registered field.
  g_ResumeMarkerId = markerId;
  g_HaveResumePoint = true;
  // Two size words, the information block, the message window's group and the end marker. Blocks
  // that add up to 200 bytes give 216 + kSaveInfoBytes.
  size_t total = 8 + kSaveInfoBytes + 4 + 4;
  for (int id = 0; id < kBlockHistory; ++id) total += sizes[id];

  std::vector<uint8_t>& image = g_SaveBuffers.image;
  Reserve(image, total);
  image.clear();
  g_SaveBuffers.captured = false;
  ByteWriter out(&image);
  out.U32(sizes[kBlockObjects]);
  out.U32(sizes[kBlockTextWindows]);
  bool ok = WriteBlock(kBlockObjects, out, sizes[kBlockObjects]) &&
            WriteBlock(kBlockTextWindows, out, sizes[kBlockTextWindows]);
  uint8_t info[kSaveInfoBytes];
  PackInfo(info);
  out.Raw(info, sizeof info);
  for (SaveBlockId id : {kBlockCallStack, kBlockBankSnapshots, kBlockSpriteField, kBlockHoverAreas, kBlockFrameBars}) {
    // After a failure no further block is written. The fixed words still go out, but the image is
    // cleared below.
    ok = ok && WriteBlock(id, out, sizes[id]);
  }
  // Taken from the packed block, so both copies of the group are equal in an image built here.
  out.U32(InfoWord(info, kInfoMessageButtonGroup));
  ok = ok && WriteBlock(kBlockButtonGroups, out, sizes[kBlockButtonGroups]) &&
       WriteBlock(kBlockHistoryControl, out, sizes[kBlockHistoryControl]);
  out.U32(kSaveImageEndMarker);
  if (!ok || out.Size() != total) {
    image.clear();
    return 0;
  }

  std::vector<uint8_t>& history = g_SaveBuffers.history;
  const uint32_t historySize = p[kBlockHistory].write ? p[kBlockHistory].write(nullptr) : 0;
  Reserve(history, historySize);
  history.clear();
  ByteWriter historyOut(&history);
  // A failed history does not undo the capture: the image stays usable and the history is left
  // empty.
  if (!WriteBlock(kBlockHistory, historyOut, historySize)) history.clear();
  g_SaveBuffers.captured = true;
  return 1;
}

bool CheckSaveImage(const uint8_t* image, size_t size, bool historyRequired) {
  if (!image) return Refuse("it is empty");
  return ImageWalk(image, size, false, historyRequired).Run();
}

// Meaningful only right after a check has returned false. The text lives in a static buffer that
// the next check overwrites.
const char* SaveImageRefusal() { return g_Refusal; }

bool HasResumePoint() { return g_HaveResumePoint; }

// The whole image is checked before TearDown, because the live scene cannot be brought back
// afterwards. A refused image leaves the scene as it was, whereas a 0 from the second walk comes
// after the scene is gone.
int RestoreSaveImage(const uint8_t* image, size_t size) {
  if (!CheckSaveImage(image, size)) return 0;
  TearDown();
  return ImageWalk(image, size, true).Run() ? 1 : 0;
}

bool CopySaveImage(std::vector<uint8_t>* out) {
  if (!out || !g_SaveBuffers.captured) return false;
  out->assign(g_SaveBuffers.image.begin(), g_SaveBuffers.image.end());
  // Four zero bytes form a history count of 0. The copy therefore meets a check that requires a
  // history, and restoring it runs the history block with no entries instead of keeping the live
  // one.
  out->insert(out->end(), 4, 0);
  return true;
}

// Does not include the 4 bytes that CopySaveImage appends.
uint32_t SaveImageSize() { return g_SaveBuffers.captured ? static_cast<uint32_t>(g_SaveBuffers.image.size()) : 0; }
uint32_t SaveHistorySize() { return g_SaveBuffers.captured ? static_cast<uint32_t>(g_SaveBuffers.history.size()) : 0; }

void RegisterSaveHooks() {
  // The lambda drops the result; after a failure while writing, CopySaveImage answers false
  // because captured is no longer set.
  g_BacklogHooks.buildSaveImage = [](int32_t messageId) { BuildSaveImage(messageId); };
  g_BacklogHooks.copySaveImage = &CopySaveImage;
}

// Returns the whole module to its starting state. It also empties the information field table, so
// the remaining owners must register their fields again afterwards.
void ResetSaveBuffers() {
  FreeSaveBuffers();
  g_ResumeMarkerId = 0;
  g_HaveResumePoint = false;
  g_Refusal[0] = 0;
  g_ThumbnailSize = ThumbnailSize{160, 90};
  ResetSaveBlockProviders();
  RegisterLowerInfoFields();
}

void FreeSaveBuffers() {
  // Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
  std::vector<uint8_t>().swap(g_SaveBuffers.image);
  std::vector<uint8_t>().swap(g_SaveBuffers.history);
  g_SaveBuffers.captured = false;
}
