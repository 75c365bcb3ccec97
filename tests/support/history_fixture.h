// Message-history entries made in code: a text snapshot of one row of
// half-width cells, complete, of a chosen height, with optional voices and
// save-image copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BacklogEntry;

namespace testing_support {

// The snapshot of a window of cols cells per row holding text (one byte a
// cell) and blank cells up to cells.
std::vector<uint8_t> TextSnapshotBytes(const std::string& text, int32_t cols, int32_t cells);

struct HistoryLine {
  std::string text;
  int32_t height = 40;
  std::vector<std::string> voices;
  std::vector<uint8_t> saveImage;  // empty: no jump back
  int32_t cols = 64;
};
// Appends a complete entry as the newest (the history must exist).
BacklogEntry* AddHistoryEntry(const HistoryLine& line);
inline BacklogEntry* AddHistoryEntry(const std::string& text, int32_t height = 40) {
  HistoryLine s;
  s.text = text;
  s.height = height;
  return AddHistoryEntry(s);
}

}  // namespace testing_support
