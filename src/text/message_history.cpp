/*
 * Keeps the history of shown messages as a linked list from oldest to newest. AddBacklogEntry
 * copies the name and text windows into byte snapshots, AppendBacklogEntry retakes the text as the
 * message grows, and CompleteBacklogEntry makes the entry count for the cursor, the total height
 * and saving. Append and complete work on the newest entry alone. SaveBacklog writes the newest
 * complete entries as records, and LoadBacklog rebuilds a list from them. InitBacklog has to come
 * first, since without a list there is nothing to add to or search.
 */
#include "text/message_history.h"

#include <algorithm>
#include <cstring>

#include "core/multibyte.h"
#include "text/glyph_sprites.h"
#include "text/text_windows.h"

// The list and the pending entry are owned here: InitBacklog makes them and ShutdownBacklog
// deletes them and sets both to null.
CBacklogList* g_BacklogList = nullptr;
BacklogEntry* g_PendingBacklogEntry = nullptr;
// Hooks may stay unset: then no save image is stored, measured heights are 0 and no entry counts
// as selected.
BacklogHooks g_BacklogHooks = {};

namespace {

constexpr uint32_t kSnapshotTextOffset = BacklogSnapshot::kHeaderBytes;
constexpr uint32_t kRubyHeaderBytes = BacklogSnapshot::kRubyHeaderBytes;
constexpr uint32_t kRubyEntryBytes = BacklogSnapshot::kRubyEntryBytes;
constexpr uint32_t kRubyTrailerBytes = BacklogSnapshot::kRubyTrailerBytes;

// Makes a recycled entry look unused. The free state matters most, because AddBacklogEntry stores
// its snapshots only in a free entry.
void ClearEntry(BacklogEntry* e) {
  e->textSnapshot.clear();
  e->nameSnapshot.clear();
  e->saveImage.clear();
  e->textSnapshot.shrink_to_fit();
  e->nameSnapshot.shrink_to_fit();
  e->saveImage.shrink_to_fit();
  e->voiceCount = 0;
  std::memset(e->voiceNames, 0, sizeof e->voiceNames);
  e->speakerImageA = e->speakerImageB = 0;
  e->height = 0;
  e->state = kBacklogFree;
}

// A name cut to 63 bytes, never through a double-byte character.
void AddVoiceName(BacklogEntry* e, const char* voice) {
  if (!voice || !*voice || e->voiceCount >= kBacklogVoiceNames) return;
  char* slot = e->voiceNames[e->voiceCount++];
  size_t n = 0;
  while (voice[n] && n < kBacklogVoiceNameBytes - 1) {
    // A lead byte at the very end of the name has no partner and counts as one byte, so the loop
    // does not step over the terminator.
    const size_t step = (voice[n + 1] && IsLeadByteAt(voice + n, 2)) ? 2 : 1;
    // At n = 62 a double-byte character would end at 64, beyond the limit of 63, so the name stops
    // at 62 bytes.
    if (n + step > kBacklogVoiceNameBytes - 1) break;
    n += step;
  }
  std::memcpy(slot, voice, n);
  slot[n] = 0;
}

// The names are pointers into the entry, so they last only until it is deleted, recycled or given
// other voices.
void FillVoiceList(const BacklogEntry* e, BacklogVoiceList* out) {
  *out = BacklogVoiceList{};
  if (!e) return;
  out->count = e->voiceCount;
  for (int32_t i = 0; i < e->voiceCount && i < kBacklogVoiceNames; ++i) out->names[i] = e->voiceNames[i];
}

void MeasureEntry(BacklogEntry* e) {
  if (!g_BacklogHooks.measureEntry) {
    e->height = 0;
    return;
  }
  BacklogSnapshotView text;
  // An empty or unreadable snapshot is measured with 0 columns.
  const int32_t columns = ReadBacklogSnapshot(e->textSnapshot, &text) ? text.cols : 0;
  e->height = g_BacklogHooks.measureEntry(FindTextWindow(e->nameWindowId), FindTextWindow(e->textWindowId), columns);
}

// The ruby glyph's place along the text, in hundredths of a half-width cell.
int32_t RubyPosition(const CTextWindow* w, const TextSprite* glyph) {
  int32_t x0 = 0, y0 = 0, rx = 0, ry = 0;
  // The first glyph present in the window is the origin for both axes; empty cells before it are
  // passed over.
  for (int32_t k = 0; k < w->cells; ++k) {
    if (w->glyphs[k]) {
      GetTextSpritePosition(w->glyphs[k], &x0, &y0);
      break;
    }
  }
  GetTextSpritePosition(glyph, &rx, &ry);
  const float half = w->halfPitch > 0.0f ? w->halfPitch : 1.0f;
  // Measures to the middle of the ruby glyph. With x0 = 100, rx = 148, ruby size 10 and a half
  // pitch of 12, (5 + 48) * 100 / 12 gives 441, about 4.4 cells.
  const int32_t h = static_cast<int32_t>(static_cast<float>(w->rubySize / 2 - x0 + rx) * 100.0f / half);
  // Adding the ruby offset leads from the ruby to its text line. With offset 10, y0 = 50, ry = 70
  // and line pitch 30, the result is row 1.
  const int32_t rows = w->linePitch > 0 ? (w->rubyOffset - y0 + ry) / w->linePitch : 0;
  if (rows <= 0) return h;
  int32_t widths = 0;
  // For lower rows, the widths of all glyphs in the rows above are added, as if the text ran on in
  // one line. Cells without a glyph add nothing.
  const int32_t end = std::min(w->cells, rows * w->cols);
  for (int32_t k = 0; k < end; ++k) {
    if (w->glyphs[k]) widths += w->glyphs[k]->code > 0xFF ? 2 : 1;
  }
  return h + 100 * widths;
}

// Passes over a newest message that is still being filled. The walk ends when IsEntry turns the
// sentinel down.
BacklogEntry* NewestComplete() {
  for (BacklogEntry* e = g_BacklogList->Newest(); g_BacklogList->IsEntry(e); e = e->previous) {
    if (e->state == kBacklogComplete) return e;
  }
  return nullptr;
}

// The newest run of at most ten consecutive complete entries, newest first;
// a fixed list, since every message's capture asks for it.
struct SavedEntries {
  const BacklogEntry* entries[kBacklogSavedEntries] = {};
  size_t count = 0;
  const BacklogEntry* const* begin() const { return entries; }
  const BacklogEntry* const* end() const { return entries + count; }
  size_t size() const { return count; }
};

// Stops at the first entry that is not complete, so complete entries older than such a gap are not
// saved.
SavedEntries EntriesToSave() {
  SavedEntries out;
  if (!g_BacklogList) return out;
  for (BacklogEntry* e = NewestComplete(); e && g_BacklogList->IsEntry(e) && e->state == kBacklogComplete;
       e = e->previous) {
    out.entries[out.count++] = e;
    if (out.count == kBacklogSavedEntries) break;
  }
  return out;
}

struct LoadedRecord {
  std::vector<uint8_t> name, text;
  int32_t imageA = 0, imageB = 0, nameWindowId = -1, textWindowId = -1, height = 0;
};

}  // namespace

// With a sentinel at each end, every real entry has two neighbours, and linking or unlinking needs
// no null tests.
CBacklogList::CBacklogList() {
  head.state = tail.state = kBacklogSentinel;
  head.next = &tail;
  tail.previous = &head;
}

CBacklogList::~CBacklogList() {
  BacklogEntry* e = head.next;
  while (e != &tail) {
    BacklogEntry* next = e->next;
    delete e;
    e = next;
  }
}

// Takes the entry out without deleting it; the caller has to delete it or link it again.
void CBacklogList::Unlink(BacklogEntry* e) {
  if (!IsEntry(e)) return;
  e->previous->next = e->next;
  e->next->previous = e->previous;
  e->previous = e->next = nullptr;
  // The cursor must not point to an entry outside the list. It stays null until ResetBacklogCursor
  // sets it again.
  if (cursor == e) cursor = nullptr;
  --count;
}

// Returns an entry already linked in as the newest and owned by the list. At capacity the oldest
// entry is emptied and reused, so pointers kept to it now show the new message.
BacklogEntry* CBacklogList::TakeEntry() {
  BacklogEntry* e;
  if (count >= capacity && Oldest()) {
    e = Oldest();
    Unlink(e);
    ClearEntry(e);
  } else {
    e = new BacklogEntry;
  }
  e->previous = tail.previous;
  e->next = &tail;
  tail.previous->next = e;
  tail.previous = e;
  ++count;
  return e;
}

std::vector<uint8_t> SnapshotTextWindow(int32_t windowId, int32_t sinceMark) {
  std::vector<uint8_t> out;
  const CTextWindow* w = FindTextWindow(windowId);
  if (!w || w->cells <= 0) return out;
  int32_t start = 0, length = w->cells;
  if (sinceMark) {
    // With a mark, only the text from the mark up to the cursor is taken: in 60 cells, mark 20 and
    // cursor 50 give start 20 and length 30. The clamps keep both ends inside the window.
    start = std::clamp(w->messageMark, 0, w->cells);
    length = std::max(0, std::min(w->cursor, w->cells) - start);
  }
  std::vector<const TextSprite*> ruby;
  if (w->rubyOn) {
    for (const TextSprite* g : w->ruby) {
      if (g) ruby.push_back(g);
    }
  }
  const uint32_t cells = static_cast<uint32_t>(w->cells);
  ByteWriter b(&out);
  // The layout is the header, one text byte per cell and, only if there is ruby, its header,
  // entries and trailer.
  b.Reserve(kSnapshotTextOffset + cells + kRubyHeaderBytes + kRubyEntryBytes * ruby.size() + kRubyTrailerBytes);
  // ReadBacklogSnapshot reads these seven fields in the same order, so both must change together.
  b.I32(w->id);
  b.I32(w->visible);
  b.U32(kSnapshotTextOffset);
  b.I32(length);
  b.I32(w->cursor);
  // The offset 0 means no ruby. Otherwise it counts the full cell area, not the text length.
  b.U32(ruby.empty() ? 0 : kSnapshotTextOffset + cells);
  b.I32(w->cols);
  b.Raw(w->text.data() + start, static_cast<size_t>(length));
  // Fills the text up to the cell count so that the ruby offset holds: 30 bytes of text in 60
  // cells get 30 zeros.
  b.Zeros(cells - static_cast<uint32_t>(length));
  if (!ruby.empty()) {
    b.U32(static_cast<uint32_t>(ruby.size()));
    b.I32(w->rubySize);
    b.I32(w->fontType);
    b.I32(w->rubyOffset);
    for (const TextSprite* g : ruby) {
      uint32_t colours[4] = {};
      GetTextSpriteColors(g, colours);
      b.U16(g->code);
      b.U16(0);
      b.I32(RubyPosition(w, g));
      for (uint32_t c : colours) b.U32(c);
    }
    b.Zeros(kRubyTrailerBytes);
  }
  return out;
}

// Writes the view only on success. Its text pointer leads into the snapshot, which must outlive
// the view and stay unchanged.
bool ReadBacklogSnapshot(const std::vector<uint8_t>& snapshot, BacklogSnapshotView* out) {
  ByteReader r(snapshot);
  uint32_t textOffset = 0;
  BacklogSnapshotView v;
  if (!r.I32(v.windowId) || !r.I32(v.visible) || !r.U32(textOffset) || !r.I32(v.textLength) || !r.I32(v.cursor) ||
      !r.I32(v.rubyOffset) || !r.I32(v.cols)) {
    return false;
  }
  // The offset is compared first, because the unsigned subtraction after it would wrap round if
  // the offset were larger than the snapshot.
  if (v.textLength < 0 || textOffset > snapshot.size() ||
      static_cast<size_t>(v.textLength) > snapshot.size() - textOffset) {
    return false;
  }
  v.text = snapshot.data() + textOffset;
  *out = v;
  return true;
}

int AddBacklogEntry(int32_t nameWindowId, int32_t imageA, int32_t imageB, int32_t textWindowId, const char* voice,
                    int32_t sinceMark) {
  if (textWindowId == -1 || !g_BacklogList) return 0;
  BacklogEntry* e = g_BacklogList->TakeEntry();
  std::vector<uint8_t> name, text, image;
  if (nameWindowId != -1) name = SnapshotTextWindow(nameWindowId, sinceMark);
  text = SnapshotTextWindow(textWindowId, sinceMark);
  if (g_BacklogHooks.copySaveImage) g_BacklogHooks.copySaveImage(&image);
  if (e->state == kBacklogFree) {
    if (!name.empty()) e->nameSnapshot = std::move(name);
    if (!text.empty()) e->textSnapshot = std::move(text);
    if (!image.empty()) e->saveImage = std::move(image);
    e->state = kBacklogFilled;
  }
  e->nameWindowId = nameWindowId;
  e->textWindowId = textWindowId;
  // Speaker images are kept only with a name; without one they stay as TakeEntry left them.
  if (!e->nameSnapshot.empty()) {
    e->speakerImageA = imageA;
    e->speakerImageB = imageB;
  }
  AddVoiceName(e, voice);
  // The pending voices start over with this message's voice, in step with the entry.
  BeginBacklogVoiceList(voice);
  MeasureEntry(e);
  return 1;
}

// Extends the newest entry, even one already complete, without changing its state.
int AppendBacklogEntry(int32_t nameWindowId, int32_t textWindowId, const char* voice, int32_t sinceMark) {
  if (textWindowId == -1 || !g_BacklogList) return 0;
  BacklogEntry* e = g_BacklogList->Newest();
  if (!e) return 0;
  if (nameWindowId != -1) e->nameWindowId = nameWindowId;
  if (e->state != kBacklogFree) {
    std::vector<uint8_t> text = SnapshotTextWindow(textWindowId, sinceMark);
    // The new snapshot replaces the old one whole. An empty one, from a missing window for
    // instance, leaves the earlier text in place.
    if (!text.empty()) e->textSnapshot = std::move(text);
    e->textWindowId = textWindowId;
  }
  AddVoiceName(e, voice);
  AddPendingVoiceName(voice);
  MeasureEntry(e);
  return 1;
}

int CompleteBacklogEntry() {
  if (!g_BacklogList) return 0;
  BacklogEntry* e = g_BacklogList->Newest();
  // Only a filled entry can be completed, so a second call for the same message returns 0.
  if (!e || e->state != kBacklogFilled) return 0;
  e->state = kBacklogComplete;
  return 1;
}

int32_t CountBacklogEntries() {
  if (!g_BacklogList) return 0;
  int32_t n = 0;
  for (BacklogEntry* e = g_BacklogList->Oldest(); g_BacklogList->IsEntry(e); e = e->next) {
    if (e->state == kBacklogComplete) ++n;
  }
  return n;
}

// Has to come before stepping: with a null cursor, both steps return null. The cursor becomes null
// if no entry is complete.
BacklogEntry* ResetBacklogCursor() {
  if (!g_BacklogList) return nullptr;
  g_BacklogList->cursor = NewestComplete();
  return g_BacklogList->cursor;
}

BacklogEntry* BacklogCursorOlder() {
  if (!g_BacklogList || !g_BacklogList->cursor) return nullptr;
  BacklogEntry* e = g_BacklogList->cursor->previous;
  // A refused step leaves the cursor where it is, so null only tells the caller that the end was
  // reached.
  if (!g_BacklogList->IsEntry(e) || e->state != kBacklogComplete) return nullptr;
  return g_BacklogList->cursor = e;
}

BacklogEntry* BacklogCursorNewer() {
  if (!g_BacklogList || !g_BacklogList->cursor) return nullptr;
  BacklogEntry* e = g_BacklogList->cursor->next;
  if (!g_BacklogList->IsEntry(e) || e->state != kBacklogComplete) return nullptr;
  return g_BacklogList->cursor = e;
}

// Numbers all entries from 1 for the newest, including one not yet complete. Adding or deleting
// entries does not renumber the rest, so this must run again before numbers are used for lookups.
int32_t NumberBacklogEntries() {
  if (!g_BacklogList) return 0;
  int32_t n = 0;
  for (BacklogEntry* e = g_BacklogList->Newest(); g_BacklogList->IsEntry(e); e = e->previous) e->sequence = ++n;
  return n;
}

BacklogEntry* FindBacklogEntry(int32_t sequence) {
  if (!g_BacklogList) return nullptr;
  for (BacklogEntry* e = g_BacklogList->Newest(); g_BacklogList->IsEntry(e); e = e->previous) {
    if (e->sequence == sequence) return e;
  }
  return nullptr;
}

// Adds up the stored heights without measuring again.
int32_t TotalBacklogHeight() {
  if (!g_BacklogList) return 0;
  int32_t total = 0;
  for (BacklogEntry* e = g_BacklogList->Oldest(); g_BacklogList->IsEntry(e); e = e->next) {
    if (e->state == kBacklogComplete) total += e->height;
  }
  return total;
}

int GetBacklogVoiceNames(BacklogVoiceList* out) {
  if (!g_BacklogList || !g_BacklogList->cursor) return 0;
  FillVoiceList(g_BacklogList->cursor, out);
  return 1;
}

int GetBacklogEntryVoiceNames(int32_t sequence, BacklogVoiceList* out) {
  BacklogEntry* e = FindBacklogEntry(sequence);
  if (!e) return 0;
  FillVoiceList(e, out);
  return 1;
}

void BeginBacklogVoiceList(const char* voice) {
  if (!g_PendingBacklogEntry) return;
  g_PendingBacklogEntry->voiceCount = 0;
  std::memset(g_PendingBacklogEntry->voiceNames, 0, sizeof g_PendingBacklogEntry->voiceNames);
  AddVoiceName(g_PendingBacklogEntry, voice);
}

void AddPendingVoiceName(const char* voice) {
  if (g_PendingBacklogEntry) AddVoiceName(g_PendingBacklogEntry, voice);
}

int GetPendingVoiceNames(BacklogVoiceList* out) {
  if (!g_PendingBacklogEntry) return 0;
  FillVoiceList(g_PendingBacklogEntry, out);
  return 1;
}

// The pointer leads into the entry and ends with it. Null covers a missing hook, an unknown number
// and an entry without an image.
const std::vector<uint8_t>* GetSelectedBacklogSaveImage() {
  if (!g_BacklogHooks.selectedEntry) return nullptr;
  BacklogEntry* e = FindBacklogEntry(g_BacklogHooks.selectedEntry());
  return e && !e->saveImage.empty() ? &e->saveImage : nullptr;
}

int GetSelectedBacklogVoiceNames(BacklogVoiceList* out) {
  if (!g_BacklogHooks.selectedEntry) return 0;
  return GetBacklogEntryVoiceNames(g_BacklogHooks.selectedEntry(), out);
}

// Removes the entry and everything newer. Of entries numbered 5 to 1 from the oldest, deleting
// from 3 leaves 5 and 4.
int DeleteBacklogFrom(int32_t sequence) {
  BacklogEntry* e = FindBacklogEntry(sequence);
  if (!e) return 0;
  while (g_BacklogList->IsEntry(e)) {
    // The successor is read first, because Unlink clears the links.
    BacklogEntry* next = e->next;
    g_BacklogList->Unlink(e);
    delete e;
    e = next;
  }
  return 1;
}

uint32_t SaveBacklog(ByteWriter* out) {
  const SavedEntries saved = EntriesToSave();
  uint64_t size = BacklogSaveBlock::kCountBytes;
  for (const BacklogEntry* e : saved) {
    size += BacklogSaveBlock::RecordBytes(static_cast<uint32_t>(e->nameSnapshot.size()),
                                          static_cast<uint32_t>(e->textSnapshot.size()));
  }
  // With a null writer only the size is returned, so a caller can learn it beforehand.
  if (!out) return static_cast<uint32_t>(size);
  const size_t before = out->Size();
  out->U32(static_cast<uint32_t>(saved.size()));
  // The list is newest first but is written oldest first, so that loading can append the records
  // as they come.
  for (size_t i = saved.count; i-- > 0;) {
    const BacklogEntry* e = saved.entries[i];
    out->U32(static_cast<uint32_t>(e->textSnapshot.size()));
    out->U32(static_cast<uint32_t>(e->nameSnapshot.size()));
    // Only the size of the save image is written, not its bytes.
    out->U32(static_cast<uint32_t>(e->saveImage.size()));
    out->U32(0);
    out->U32(0);
    out->I32(e->speakerImageA);
    out->I32(e->speakerImageB);
    out->I32(e->nameWindowId);
    out->I32(e->textWindowId);
    out->Zeros(12);
    out->I32(e->voiceCount);
    out->Raw(e->voiceNames, sizeof e->voiceNames);
    out->U32(0);
    out->I32(e->height);
    out->Raw(e->nameSnapshot.data(), e->nameSnapshot.size());
    out->Raw(e->textSnapshot.data(), e->textSnapshot.size());
  }
  return static_cast<uint32_t>(out->Size() - before);
}

int LoadBacklog(ByteReader& block) {
  uint32_t count = 0;
  // A count above the number ever saved marks a bad block, and the live history stays as it is.
  if (!block.U32(count) || count > kBacklogSavedEntries) return 0;
  // An empty block is a success that also leaves the live history in place.
  if (count == 0) return 1;
  // The whole block is read before the live history goes.
  std::vector<LoadedRecord> records;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t textSize = 0, nameSize = 0;
    LoadedRecord r;
    // The first skip passes the image size and two zero fields. The second passes 12 zero bytes,
    // the voice count, 16 * 64 name bytes and a zero field, 1044 bytes in all, so loaded entries
    // have neither voices nor a save image.
    if (!block.U32(textSize) || !block.U32(nameSize) || !block.Skip(12) || !block.I32(r.imageA) ||
        !block.I32(r.imageB) || !block.I32(r.nameWindowId) || !block.I32(r.textWindowId) ||
        !block.Skip(12 + 4 + kBacklogVoiceNames * kBacklogVoiceNameBytes + 4) || !block.I32(r.height)) {
      return 0;
    }
    // A record without text is a header alone; its name bytes stay unread.
    if (textSize == 0) continue;
    // Both sizes are held against the bytes left before the buffers are resized to them.
    if (!block.Has(static_cast<size_t>(nameSize)) ||
        !block.Has(static_cast<size_t>(nameSize) + static_cast<size_t>(textSize))) {
      return 0;
    }
    r.name.resize(nameSize);
    r.text.resize(textSize);
    block.Bytes(r.name.data(), nameSize);
    block.Bytes(r.text.data(), textSize);
    records.push_back(std::move(r));
  }
  InitBacklog();
  for (LoadedRecord& r : records) {
    BacklogEntry* e = g_BacklogList->TakeEntry();
    e->nameSnapshot = std::move(r.name);
    e->textSnapshot = std::move(r.text);
    e->nameWindowId = r.nameWindowId;
    e->textWindowId = r.textWindowId;
    // The saved height is taken over as it is; nothing is measured during a load.
    e->height = r.height;
    e->speakerImageA = r.imageA;
    e->speakerImageB = r.imageB;
    e->state = kBacklogComplete;
  }
  return 1;
}

// Drops any existing history and pending voices first, so pointers to old entries are invalid
// afterwards.
int InitBacklog() {
  ShutdownBacklog();
  g_BacklogList = new CBacklogList;
  g_PendingBacklogEntry = new BacklogEntry;
  return g_BacklogList && g_PendingBacklogEntry ? 1 : 0;
}

void ResetBacklog() { InitBacklog(); }

// May be called repeatedly, since deleting null does nothing. Deleting the list also deletes its
// entries.
void ShutdownBacklog() {
  delete g_BacklogList;
  g_BacklogList = nullptr;
  delete g_PendingBacklogEntry;
  g_PendingBacklogEntry = nullptr;
}
