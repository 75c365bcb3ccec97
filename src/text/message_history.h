// The message history (backlog): the last 512 messages, each with snapshots
// of its name and message windows, the voices that played with it and a copy
// of the save image taken when it was shown. Window thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_io.h"

constexpr int32_t kBacklogCapacity = 512;
constexpr int kBacklogVoiceNames = 16;
constexpr int kBacklogVoiceNameBytes = 64;
constexpr int kBacklogSavedEntries = 10;

// The history block of a save file: a count (0 to 10), then per entry,
// oldest first, a header of 1084 bytes and its name and text snapshots.
struct BacklogSaveBlock {
  static constexpr uint32_t kCountBytes = 4;
  static constexpr uint32_t kRecordHeaderBytes = 1084;
  static constexpr uint32_t RecordBytes(uint32_t nameBytes, uint32_t textBytes) {
    return kRecordHeaderBytes + nameBytes + textBytes;
  }
};
constexpr uint32_t kBacklogRecordHeaderBytes = BacklogSaveBlock::kRecordHeaderBytes;

// A copy of a text window's content: a 28-byte header (window id, visible,
// text offset, text length, cursor, ruby block offset, columns), the cells,
// and with ruby glyphs a ruby block of a 16-byte header, 24 bytes a glyph
// and 24 zero bytes.
struct BacklogSnapshot {
  static constexpr uint32_t kHeaderBytes = 28;
  static constexpr uint32_t kRubyHeaderBytes = 16;
  static constexpr uint32_t kRubyEntryBytes = 24;
  static constexpr uint32_t kRubyTrailerBytes = 24;
};

enum BacklogEntryState : int32_t {
  kBacklogSentinel = -1,
  kBacklogFree = 0,
  kBacklogFilled = 1,
  kBacklogComplete = 2,
};

struct BacklogEntry {
  BacklogEntry* previous = nullptr;
  BacklogEntry* next = nullptr;
  std::vector<uint8_t> textSnapshot;
  std::vector<uint8_t> nameSnapshot;
  std::vector<uint8_t> saveImage;  // the image and a zero word; empty for loaded entries
  int32_t voiceCount = 0;
  char voiceNames[kBacklogVoiceNames][kBacklogVoiceNameBytes] = {};
  int32_t textWindowId = -1;
  int32_t speakerImageA = 0, speakerImageB = 0;
  int32_t nameWindowId = -1;
  int32_t height = 0;
  int32_t sequence = -1;  // 1 for the newest once numbered
  int32_t state = kBacklogFree;
};

// Entries lie between the sentinels, oldest after the head.
class CBacklogList {
 public:
  CBacklogList();
  ~CBacklogList();
  CBacklogList(const CBacklogList&) = delete;
  CBacklogList& operator=(const CBacklogList&) = delete;

  BacklogEntry* Oldest() const { return head.next != &tail ? head.next : nullptr; }
  BacklogEntry* Newest() const { return tail.previous != &head ? tail.previous : nullptr; }
  bool IsEntry(const BacklogEntry* e) const { return e != nullptr && e != &head && e != &tail; }
  // A recycled oldest entry at capacity, else a new one; linked as the newest.
  BacklogEntry* TakeEntry();
  void Unlink(BacklogEntry* e);

  BacklogEntry head, tail;
  BacklogEntry* cursor = nullptr;
  int32_t capacity = kBacklogCapacity;
  int32_t count = 0;
};

extern CBacklogList* g_BacklogList;
extern BacklogEntry* g_PendingBacklogEntry;

// The voices of an entry: pointers into its names, null past the count.
struct BacklogVoiceList {
  int32_t count = 0;
  const char* names[kBacklogVoiceNames] = {};
};

// The save image and the history screen's measure live above this folder;
// they fill these in at start-up. Without a copier an entry has no image to
// jump back to; without a measurer entries are 0 pixels high.
struct BacklogHooks {
  // Captures the save image of the message being shown (its id is where a
  // load of it resumes).
  void (*buildSaveImage)(int32_t messageId);
  // The save image of the current message followed by a zero word; false
  // when there is none.
  bool (*copySaveImage)(std::vector<uint8_t>* out);
  // The height of an entry on the history screen; windows may be null.
  int32_t (*measureEntry)(const class CTextWindow* nameWindow, const class CTextWindow* textWindow, int32_t columns);
  // The sequence number selected on the history screen, -1 none.
  int32_t (*selectedEntry)();
};
extern BacklogHooks g_BacklogHooks;

// A copy of a text window's content (the history snapshot); empty when the
// window does not exist. With sinceMark only the text from its message mark
// to its cursor.
std::vector<uint8_t> SnapshotTextWindow(int32_t windowId, int32_t sinceMark);
// Fields of a snapshot.
struct BacklogSnapshotView {
  int32_t windowId = 0, visible = 0, textLength = 0, cursor = 0, rubyOffset = 0, cols = 0;
  const uint8_t* text = nullptr;
};
bool ReadBacklogSnapshot(const std::vector<uint8_t>& snapshot, BacklogSnapshotView* out);

int AddBacklogEntry(int32_t nameWindowId, int32_t imageA, int32_t imageB, int32_t textWindowId, const char* voice,
                    int32_t sinceMark);
int AppendBacklogEntry(int32_t nameWindowId, int32_t textWindowId, const char* voice, int32_t sinceMark);
// Completes the entry of the message being shown: true when it was filled.
int CompleteBacklogEntry();
int32_t CountBacklogEntries();

// Navigation over complete entries.
BacklogEntry* ResetBacklogCursor();
BacklogEntry* BacklogCursorOlder();
BacklogEntry* BacklogCursorNewer();
// Numbers every entry from the newest (1); returns how many.
int32_t NumberBacklogEntries();
BacklogEntry* FindBacklogEntry(int32_t sequence);
int32_t TotalBacklogHeight();

int GetBacklogVoiceNames(BacklogVoiceList* out);
int GetBacklogEntryVoiceNames(int32_t sequence, BacklogVoiceList* out);
void BeginBacklogVoiceList(const char* voice);
void AddPendingVoiceName(const char* voice);
int GetPendingVoiceNames(BacklogVoiceList* out);
const std::vector<uint8_t>* GetSelectedBacklogSaveImage();
int GetSelectedBacklogVoiceNames(BacklogVoiceList* out);
// Deletes the entry and every newer one; 0 when no entry has the number.
int DeleteBacklogFrom(int32_t sequence);

// The save block of the ten newest complete entries: with no writer, its
// size; else the bytes written.
uint32_t SaveBacklog(ByteWriter* out);
// Rebuilds the history from a block; 0 (history unchanged) when the block is
// cut short or its sizes do not fit. A count of 0 keeps the live history.
int LoadBacklog(ByteReader& block);

int InitBacklog();
void ResetBacklog();
void ShutdownBacklog();
