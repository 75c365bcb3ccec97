// The save image: the whole game state captured at a resume point (every
// message and every save point), gathered block by block from the folders
// that own each part, and the restore that checks a whole image before the
// live scene is torn down. Window thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_io.h"

// The information block: 4355 words of script state between the text-window
// block and the variable blocks.
constexpr uint32_t kSaveInfoWords = 4355;
constexpr uint32_t kSaveInfoBytes = kSaveInfoWords * 4;
constexpr uint32_t kSaveInfoMagic = 4400;
// The two size words, the information block, the frame bars, the message
// window's button group, the history control's size word and the end marker.
constexpr uint32_t kSaveImageFixedBytes = 8 + kSaveInfoBytes + 52 + 4 + 4 + 4;
constexpr uint32_t kSaveImageEndMarker = 1;
constexpr uint32_t kSaveBufferStep = 1024;
constexpr int kSavedButtonGroups = 32;

// Word positions in the information block.
enum SaveInfoWord : uint32_t {
  kInfoMagic = 0,
  kInfoFormat = 1,
  kInfoTitle = 2,
  kInfoValues = 66,
  kInfoBank1 = 74,
  kInfoBank3 = 2074,
  kInfoRegister = 4074,
  kInfoNameWindows = 4075,
  kInfoMessageWindows = 4080,
  kInfoHandlers = 4085,
  kInfoBgm = 4180,
  kInfoLoopingSeFiles = 4181,
  kInfoLoopingSeIds = 4190,
  kInfoBgmDuck = 4199,
  kInfoDefaultBgmDuck = 4200,
  kInfoResumeMarker = 4201,
  kInfoMessageButtonGroup = 4202,
  kInfoMessageHoverAreas = 4203,
  kInfoMessageFlags = 4235,
  kInfoGroupMotion = 4236,
  kInfoSnow = 4240,
  kInfoPetals = 4244,
  kInfoRain = 4252,
  kInfoBacklogScreen = 4260,
  kInfoBacklogLayout = 4268,
  kInfoThumbnailSize = 4300,
  kInfoChoiceStyle = 4302,
  kInfoReplaceBackground = 4334,
  kInfoReplaceCharacter = 4335,
  kInfoPlayerName = 4336,
  kInfoPlayMs = 4353,
  kInfoPlayHours = 4354,
};

struct ThumbnailSize {
  int32_t width;
  int32_t height;
};
// Where a load resumes: the id of the message or save point last captured.
extern int32_t g_ResumeMarkerId;
// False until a capture or a load has set the resume point: before the
// script passes its first message or save point there is none.
bool HasResumePoint();
extern ThumbnailSize g_ThumbnailSize;

// The last capture and its history part. Both only grow, in 1024-byte steps,
// so that a capture at every message allocates nothing once they are large
// enough.
struct SaveBuffers {
  std::vector<uint8_t> image;    // capacity: the image capacity
  std::vector<uint8_t> history;  // capacity: the history capacity
  bool captured = false;
};
extern SaveBuffers g_SaveBuffers;

// The variable blocks in the order of the image. Each provider writes its
// block (a null writer: its size only), checks a block without touching any
// state (consuming exactly its bytes) and restores it.
enum SaveBlockId {
  kBlockObjects,
  kBlockTextWindows,
  kBlockCallStack,
  kBlockBankSnapshots,
  kBlockSpriteField,
  kBlockHoverAreas,
  kBlockFrameBars,
  kBlockButtonGroups,
  kBlockHistoryControl,
  kBlockHistory,
  kSaveBlockCount,
};
struct SaveBlockProvider {
  uint32_t (*write)(ByteWriter* out);
  bool (*check)(ByteReader& in);
  bool (*restore)(ByteReader& in);
};
extern SaveBlockProvider g_SaveBlockProviders[kSaveBlockCount];
// The owners' providers.
void ResetSaveBlockProviders();

// Words of the information block that live in folders above this one are
// registered by their owners at start-up: counted 32-bit words, or bytes
// (texts) starting at a word. A registration replaces an earlier one at the
// same word. Unregistered words are written as 0 and ignored on a load.
void RegisterSaveInfoWords(uint32_t word, uint32_t count, int32_t* storage);
void RegisterSaveInfoBytes(uint32_t word, uint32_t bytes, char* storage);

// What the folders above this one do around a restore.
struct SaveImageHooks {
  // Drops the script's share of the live scene (group motions, the history
  // screen's scroll bar) before the image is applied.
  void (*tearDownScript)();
};
extern SaveImageHooks g_SaveImageHooks;

// Captures the current state; 0 (the previous capture kept) while snapshot
// layers exist or when graphics are not running.
int BuildSaveImage(int32_t markerId);
// True when the image (and the history block after it, if any) is whole and
// consistent: every size and count fits the bytes and the tables, word 0 is
// 4400, word 1 the scenario's format and every saved script offset a jump
// target, and the resume point one the scenario holds. With historyRequired (a numbered slot's file) the history block
// must follow whole. Nothing is touched.
bool CheckSaveImage(const uint8_t* image, size_t size, bool historyRequired = false);
// Why the last check refused an image ("its resume point 5 is not in the
// scenario"), for the one line a load prints about it.
const char* SaveImageRefusal();
// Checks, then tears the scene down and rebuilds it from the image; 0 with
// the game as it was when the check fails.
int RestoreSaveImage(const uint8_t* image, size_t size);
// The last capture followed by a zero word (a history of no entries); false
// when nothing has been captured.
bool CopySaveImage(std::vector<uint8_t>* out);
// The bytes of the last capture and of its history block.
uint32_t SaveImageSize();
uint32_t SaveHistorySize();

// The save folder's hooks: the message history's capture and copy of the
// save image.
void RegisterSaveHooks();

// Empty buffers, the owners' providers, no resume marker, thumbnails of
// 160 x 90 and the lower folders' information words registered.
void ResetSaveBuffers();
void FreeSaveBuffers();
