// Stand-ins until the history screen exists; each call reports itself.
#include "ui/history_screen.h"

#include "core/stand_in_calls.h"
#include "ui/button_group.h"

int32_t g_BacklogLayout[kBacklogLayoutWords];
int32_t g_BacklogScrollBarIndex = -1;

void ResetBacklogScreenLayout() {
  for (int32_t& word : g_BacklogLayout) word = 0;
  g_BacklogScrollBarIndex = -1;
}

namespace {

// The group stands for itself by its id; -1 for none.
int32_t GroupIdOf(const CButton* buttons) { return buttons != nullptr ? buttons->groupId : -1; }

}  // namespace

void UpdateBacklogScreen(int32_t value, CButton* buttons) {
  RecordStandInCall("UpdateBacklogScreen", value, GroupIdOf(buttons));
}
// An empty screen of its frame alone, so that the context can open.
int32_t OpenBacklogScreen(CButton* buttons, int32_t level) {
  RecordStandInCall("OpenBacklogScreen", GroupIdOf(buttons), level);
  return 130;
}
void CloseBacklogScreen() { RecordStandInCall("CloseBacklogScreen"); }
int SelectBacklogButton(int32_t buttonId) {
  RecordStandInCall("SelectBacklogButton", buttonId);
  return 0;
}
int32_t GetSelectedBacklogData() {
  RecordStandInCall("GetSelectedBacklogData");
  return 0;
}
