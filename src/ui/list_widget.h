// The list widget: up to 50 entries with look states and optional labels,
// answering the pointer with the hover and decide protocol of the button
// groups. Nothing in the engine builds one; only the pointer dispatch and the
// animation-finish callbacks reach it.
#pragma once

#include <cstdint>

struct BacklogTextBox;
struct GraphicObject;

constexpr int kMaxListEntries = 50;

struct ListEntry {
  int32_t value = 0;
  GraphicObject* layer = nullptr;
  int32_t state = 0;                   // button states 0-5; -1 not selectable by animation
  int32_t labelKind = 0;               // 0 none, 1 text window, 2 history text box
  int32_t label = 0;                   // the text window's id
  BacklogTextBox* labelBox = nullptr;  // the history text box (kind 2)
  uint32_t normalColour = 0, hoverColour = 0, normalColour2 = 0, hoverColour2 = 0;
};

class CListWidget {
 public:
  CListWidget() = default;
  virtual ~CListWidget();
  CListWidget(const CListWidget&) = delete;
  CListWidget& operator=(const CListWidget&) = delete;

  // 0, or -1 when the entry's state is -1, unchanged or unknown; without
  // animate the state is only stored.
  int SetEntryState(int32_t index, int32_t state, int animate);
  int HasHover();
  // index: an entry, -2 the first selectable entry when none is hovered, -1 none.
  void SetHover(int32_t index);
  // index -2 decides the hovered entry: its value, or -1.
  int32_t DecideHover(int32_t index);

  // Takes an entry into a free place (the layer is the caller's); its index or -1.
  int32_t AddEntry(const ListEntry& entry);
  const ListEntry* Entry(int32_t index) const {
    return index >= 0 && index < kMaxListEntries ? entries[index] : nullptr;
  }

  ListEntry* entries[kMaxListEntries] = {};
  int32_t hover = -1;
  int32_t decided = -1;
  int32_t active = 0;

 private:
  bool Valid(int32_t index) const { return index >= 0 && index < kMaxListEntries && entries[index] != nullptr; }
  void SetLabel(const ListEntry& e, bool hovered);
};
