/*
 * Holds list entries in fixed places and moves a single hover among them, changing the state and
 * label colours of the entry that loses it and the one that gains it. Deciding uses the same hover
 * path, then marks the entry pressed and stores its value. Entry states are also the row numbers
 * of the look table, so the order of its rows matters.
 */
#include "ui/list_widget.h"

#include <new>

#include "graphics/anim_objects.h"
#include "graphics/layer_animation.h"
#include "text/text_windows.h"
#include "ui/choice_menu.h"
#include "ui/control_label.h"
#include "ui/history_screen.h"

namespace {

struct EntryLook {
  int32_t track;
  bool backToNormal;
};
// By entry state.
constexpr EntryLook kListLooks[] = {
    {kAnimTrackIdle, false}, {kAnimTrackNormal, false},  {kAnimTrackHover, false},
    {kAnimTrackLeave, true}, {kAnimTrackPressed, false}, {kAnimTrackAppear, true},
};
// Taken from the table, so the range check in SetEntryState follows its rows.
constexpr int32_t kListStates = static_cast<int32_t>(sizeof kListLooks / sizeof kListLooks[0]);

}  // namespace

CListWidget::~CListWidget() {
  for (ListEntry*& e : entries) {
    delete e;
    e = nullptr;
  }
}

int32_t CListWidget::AddEntry(const ListEntry& entry) {
  for (int32_t i = 0; i < kMaxListEntries; ++i) {
    if (entries[i] != nullptr) continue;
    // The widget owns this copy and its destructor deletes it. Entries are not shifted, so an
    // index stays good for callbacks.
    entries[i] = new (std::nothrow) ListEntry(entry);
    return entries[i] != nullptr ? i : -1;
  }
  return -1;
}

int CListWidget::SetEntryState(int32_t index, int32_t state, int animate) {
  if (!Valid(index) || state < 0 || state >= kListStates) return -1;
  ListEntry* e = entries[index];
  if (e->state == -1) return -1;
  if (!animate) {
    e->state = state;
    return 0;
  }
  // Setting the same state again must not restart its track.
  if (e->state == state) return -1;
  e->state = state;
  if (e->layer == nullptr) return 0;
  PlayObjectAnimTrack(e->layer, kListLooks[state].track);
  if (kListLooks[state].backToNormal) {
    // State 3 plays the leave track and waits for its callback to bring the normal state. A layer
    // that cannot call back gets state 1 at once, or it would stay in state 3.
    if (ObjectAnimCanCallBack(e->layer)) {
      SetObjectAnimCallback(e->layer, kAnimCallbackListEntryNormal, this, index);
    } else {
      e->state = 1;
    }
  }
  return 0;
}

int CListWidget::HasHover() { return hover != -1 ? 1 : 0; }

void CListWidget::SetLabel(const ListEntry& e, bool hovered) {
  ColourControlLabel(e.labelKind, e.label, e.labelBox, hovered ? e.hoverColour : e.normalColour,
                     hovered ? e.hoverColour2 : e.normalColour2);
}

void CListWidget::SetHover(int32_t index) {
  if (index == -2) {
    if (hover != -1) return;
    index = -1;
    for (int32_t i = 0; i < kMaxListEntries && index < 0; ++i) {
      if (Valid(i) && IsSelectableState(entries[i]->state)) index = i;
    }
    if (index < 0) return;
  }
  if (index == hover || (index != -1 && !Valid(index))) return;
  if (Valid(hover)) {
    SetEntryState(hover, 1, 1);
    SetLabel(*entries[hover], false);
  }
  hover = index;
  if (Valid(index)) {
    SetEntryState(index, 2, 1);
    SetLabel(*entries[index], true);
  }
}

int32_t CListWidget::DecideHover(int32_t index) {
  if (!active) return -1;
  if (index != -2) SetHover(index);
  if (!Valid(hover)) return -1;
  // The result is ignored: an entry already pressed is still decided.
  SetEntryState(hover, 4, 1);
  decided = entries[hover]->value;
  return decided;
}
