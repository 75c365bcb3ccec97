// Stand-ins until hover areas exist: an area answers with its labels.
#include "ui/hover_areas.h"

int32_t HoverArea::Arm() { return leaveLabel; }
int32_t HoverArea::OnEnter() { return enterLabel; }

void ResetHoverAreas() {}
void DeleteAllHoverAreas() {}
