// Stand-ins until hover areas exist: an area answers with its labels. Each
// call reports itself.
#include "ui/hover_areas.h"

#include "core/stand_in_calls.h"

int32_t HoverArea::Arm() {
  RecordStandInCall("HoverArea::Arm", leaveLabel);
  return leaveLabel;
}
int32_t HoverArea::OnEnter() {
  RecordStandInCall("HoverArea::OnEnter", enterLabel);
  return enterLabel;
}

void ResetHoverAreas() { RecordStandInCall("ResetHoverAreas"); }
void DeleteAllHoverAreas() { RecordStandInCall("DeleteAllHoverAreas"); }
