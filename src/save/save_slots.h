// Save slots: the files of numbered saves ("saveNNN.sav", image and history),
// the quick save ("qsave.sav", image alone, for every slot above 999) and
// thumbnails, all in the save folder. Every write replaces its file through
// "name.tmp" and keeps the previous one as "name.BAK", which readers fall
// back to. Negative slots are refused everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "text/text_windows.h"

struct GraphicObject;

constexpr int32_t kLastNumberedSlot = 999;
constexpr uint32_t kThumbnailHeaderBytes = 16;
// The largest file a slot can be, and so the most a slot read allocates: every
// live text window at its largest cell count, which outweighs all the rest of
// an image and its history (layers, controls, call stack and saved history
// entries stay below the allowance added for them).
constexpr uint64_t kSaveFileAllowance = 64u << 20;
constexpr uint32_t kMaxSaveFileBytes = static_cast<uint32_t>(static_cast<uint64_t>(kMaxLiveTextWindows) *
                                                                 TextWindowSaveBlock::WindowBytes(kMaxTextWindowCells) +
                                                             kSaveFileAllowance);

struct SlotTime {
  int32_t year, month, day, hour, minute, second;
};

// "saveNNN.sav" for slots 0 to 999, "qsave.sav" above; empty when refused.
std::string GetSaveSlotFileName(int32_t slot);
// "thumbNNN.gra", or "qthumb.gra" above 999; with a buffer (kMaxPathChars
// bytes) the save folder and that name are written into it and it is
// returned. Null when refused.
const char* GetThumbnailFileName(int32_t slot, char* buffer);
// "THUM", a zero word, the thumbnail width and height.
const uint8_t* GetThumbnailHeader();
uint32_t GetThumbnailHeaderSize();

// Writes the last capture with the play time; 0 when nothing was captured,
// the slot is refused or the file cannot be written (named on stderr).
int WriteSaveSlot(int32_t slot);
// Reads the slot's file (or its backup when the file is missing or damaged)
// and restores it; 0 with the game unchanged otherwise, and why on stderr.
// A numbered slot's file must hold its history block whole.
int LoadSaveSlot(int32_t slot);
// Every reader below sees what a load would read: the file, else its backup.
int SaveSlotExists(int32_t slot);
// Slots count by their file or their backup, at the time of the one read.
int32_t FindNewestSave();
int32_t FindNewestSaveInRange(int32_t first, int32_t end);
int GetSaveSlotTime(int32_t slot, SlotTime* out);
// 1 when the slot's image was read: field 1 the 256-byte title, 2 the 32
// bytes of info values, 3 the slot's bank 1 into the live bank 1, 4 the
// resume marker in out[0], 6 the play time (ms, hours) in out[0] and out[1].
int ReadSaveSlotField(int32_t slot, int32_t* out, int32_t field);
// Copies what a load of `from` would read, keeping its file time.
bool CopySaveSlot(int32_t from, int32_t to);
bool DeleteSaveSlot(int32_t slot);
bool DeleteThumbnailFile(int32_t slot);
// The layer's pixels under a thumbnail header of their own size into the
// slot's thumbnail file; 0 for no layer, no pixels, a refused slot or a
// failed write.
int WriteSlotThumbnail(int32_t slot, GraphicObject* layer);

// A verified image of the slot: the file, else its backup.
bool ReadSlotImage(int32_t slot, std::vector<uint8_t>* bytes);

// Stops slot and thumbnail writes between their steps (tests of crashes).
extern platform::ReplaceInterrupt g_SaveWriteInterrupt;
void ResetSaveSlots();
