// The system data: what belongs to the player rather than to one play-through
// (variable bank 2, the read-text, seen-file and branch-flag bitmaps, the
// settings, the player name and the voice table). It lives in one block laid
// out like the plain "syssave.chs", loaded once with the scenario and written
// back scrambled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sizes handed over by the scenario loader.
struct SystemDataCounts {
  int32_t systemVariables = 0;
  int32_t messageIds = 0;
  int32_t fileNames = 0;
  int32_t branchFlags = 0;
};

constexpr char kSystemDataMagic[] = "KZSYSDAT_Rev1.00";  // stored without its zero
constexpr size_t kSystemDataMagicSize = 16;
constexpr size_t kSystemDataHeaderSize = 64;
constexpr size_t kSettingsRecordSize = 2756;
constexpr size_t kSettingsPlayerNameOffset = 128;
constexpr size_t kSettingsVoiceTableOffset = 196;
constexpr char kSystemDataFileName[] = "syssave.chs";
constexpr char kPConfigFileName[] = "save\\pconfig.dat";

// The four sections in file order.
enum SystemDataSection { kSectionSystemVariables, kSectionReadText, kSectionSeenFiles, kSectionBranchFlags };
constexpr int kSystemDataSections = 4;

struct SystemDataLayout {
  uint32_t sectionSize[kSystemDataSections] = {};  // bytes, multiples of 4
  size_t sectionOffset[kSystemDataSections] = {};
  size_t settingsOffset = 0;
  size_t plainSize = 0;
};

// Section sizes from the counts: 4 bytes a variable; (bits + 7) / 8 rounded up
// to a multiple of 4 for each bitmap. False when the block would not fit in
// 32-bit sizes.
bool ComputeSystemDataLayout(const SystemDataCounts& counts, SystemDataLayout* out);

// Checks a plain image from the file (section sizes that are multiples of 4
// and that, with the header and the settings record, fit the plain length)
// and gives its layout. Its magic is not compared.
bool ParseStoredSystemDataLayout(const uint8_t* plain, size_t size, SystemDataLayout* out);

// The block and its parts. g_SystemDataSize is 1024 until the block is sized.
extern uint8_t* g_SystemData;
extern uint32_t g_SystemDataSize;
extern uint8_t* g_ReadTextBits;
extern uint8_t* g_SeenFileBits;
extern uint8_t* g_BranchBits;
extern uint32_t g_ReadTextBitCount;
extern uint32_t g_SeenFileBitCount;
extern uint32_t g_BranchBitCount;
extern SystemDataLayout g_SystemDataLayout;

// Frees the block at shutdown.
void FreeSystemData();
// Starts the count of read marks towards the next write over.
void ResetTextMarkCount();

// --- the parts LoadSystemData and WriteSystemData (system_data/system_data_file.h)
// are made of ---

// Allocates the zeroed block for counts and writes its header; false (and no
// block) when the sizes are absurd or memory runs out.
bool AllocateSystemData(const SystemDataCounts& counts);
// Takes the stored state from the bytes of a "syssave.chs": unscrambles,
// checks and copies the sections (each cut or zero-extended to its live size),
// bank 2, the settings, the player name and the voice table. False, with
// nothing changed, when the stream is refused.
bool AdoptStoredSystemData(const uint8_t* stream, size_t size);
// First-run state: the settings defaults for the desktop, (append mode is the message flags' own start state),
// bank 2 and the voice table cleared.
void ApplySystemDataDefaults(int32_t desktopRight, int32_t desktopBottom);
// Brings bank 2 and the settings into the block and scrambles it; false
// without a block.
bool BuildSystemDataStream(std::vector<uint8_t>* stream);

// --- bitmaps; every query answers false and every mark 0 without a block or
// for an index outside its bitmap ---
bool IsTextRead(int32_t messageId);
// Marks the message read; every tenth mark since start writes the system data.
int MarkTextRead(int32_t messageId);
// File indices start at 1; 0 means no file.
bool IsFileSeen(int32_t fileIndex);
int MarkFileSeen(int32_t fileIndex);
bool IsBranchFlagSet(int32_t n);
int SetBranchFlag(int32_t n);
