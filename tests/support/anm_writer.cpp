/*
 * Collects image records and word streams through chained calls, then lays them out as one buffer:
 * an 8-byte head, the stream offset table, 32-byte image records, and the streams back to back.
 * StreamOffset recomputes that layout, so it must match the order in which Build writes.
 */
#include "support/anm_writer.h"

#include "core/byte_io.h"

namespace testing_support {

AnmWriter& AnmWriter::Image(uint8_t slotByte, const std::string& name) {
  images_.emplace_back(slotByte, name);
  return *this;
}

AnmWriter& AnmWriter::Stream(int index, const std::vector<uint32_t>& words) {
  streams_[index].insert(streams_[index].end(), words.begin(), words.end());
  return *this;
}

uint32_t AnmWriter::StreamOffset(int index) const {
  if (streams_[index].empty()) return 0;
  // Version 4 with one image puts stream 0 at 8 + 40 + 32 = 80.
  uint32_t at = 8 + 4 * StreamCount(version_) + 32 * static_cast<uint32_t>(images_.size());
  for (int i = 0; i < index; ++i) at += 4 * static_cast<uint32_t>(streams_[i].size());
  return at;
}

std::vector<uint8_t> AnmWriter::Build() const {
  ByteWriter w;
  w.Raw("ANM", 3);
  w.U8(static_cast<uint8_t>('0' + version_));
  w.U32(static_cast<uint32_t>(images_.size()));
  for (int i = 0; i < StreamCount(version_); ++i) w.U32(StreamOffset(i));
  for (const auto& [slot, name] : images_) {
    w.U8(slot);
    char field[31] = {};
    // At most 30 bytes are copied, so the zeroed field keeps a terminator.
    name.copy(field, sizeof field - 1);
    w.Raw(field, sizeof field);
  }
  for (const std::vector<uint32_t>& s : streams_) {
    for (uint32_t word : s) w.U32(word);
  }
  return w.Take();
}

}  // namespace testing_support
