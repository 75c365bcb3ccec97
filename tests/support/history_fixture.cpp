/*
 * Makes message-history entries without running the text window. TextSnapshotBytes serialises a
 * header, the text and blank cells, and AddHistoryEntry stores that in an entry taken from the
 * global list.
 */
#include "support/history_fixture.h"

#include <algorithm>
#include <cstring>

#include "core/byte_io.h"
#include "text/message_history.h"

namespace testing_support {

std::vector<uint8_t> TextSnapshotBytes(const std::string& text, int32_t cols, int32_t cells) {
  // Raising cells to the text length keeps the unsigned padding count below from wrapping: 70
  // bytes of text with 64 cells become 70 cells and no padding.
  cells = std::max<int32_t>(cells, static_cast<int32_t>(text.size()));
  std::vector<uint8_t> out;
  ByteWriter w(&out);
  w.I32(0);  // window id
  w.I32(1);  // visible
  w.U32(BacklogSnapshot::kHeaderBytes);
  w.I32(static_cast<int32_t>(text.size()));
  w.I32(static_cast<int32_t>(text.size()));  // cursor
  w.U32(0);                                  // no ruby
  w.I32(cols);
  w.Raw(text.data(), text.size());
  w.Zeros(static_cast<uint32_t>(cells) - static_cast<uint32_t>(text.size()));
  return out;
}

BacklogEntry* AddHistoryEntry(const HistoryLine& line) {
  if (g_BacklogList == nullptr) return nullptr;
  BacklogEntry* e = g_BacklogList->TakeEntry();
  e->textSnapshot = TextSnapshotBytes(line.text, line.cols, line.cols);
  e->textWindowId = 0;
  e->height = line.height;
  e->saveImage = line.saveImage;
  for (const std::string& v : line.voices) {
    // Voices beyond the entry's capacity are dropped, not reported.
    if (e->voiceCount >= kBacklogVoiceNames) break;
    std::strncpy(e->voiceNames[e->voiceCount++], v.c_str(), kBacklogVoiceNameBytes - 1);
  }
  e->state = kBacklogComplete;
  return e;
}

}  // namespace testing_support
