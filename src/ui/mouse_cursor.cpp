// Stand-ins until the mouse-cursor controller exists; each call reports
// itself.
#include "ui/mouse_cursor.h"

#include "core/stand_in_calls.h"

CMouseCursor* g_MouseCursor = nullptr;

void DeleteMouseCursor() {
  if (!g_MouseCursor) return;
  g_MouseCursor->Shutdown();
  delete g_MouseCursor;
  g_MouseCursor = nullptr;
}

void CMouseCursor::Shutdown() { RecordStandInCall("CMouseCursor::Shutdown"); }
void CMouseCursor::SetModalShown(int32_t shown) { RecordStandInCall("CMouseCursor::SetModalShown", shown); }
void CMouseCursor::OnMove(int32_t x, int32_t y) { RecordStandInCall("CMouseCursor::OnMove", x, y); }
void CMouseCursor::OnLeftDown(int32_t level) { RecordStandInCall("CMouseCursor::OnLeftDown", level); }
int CMouseCursor::OnLeftUp() {
  RecordStandInCall("CMouseCursor::OnLeftUp");
  return 1;
}
void CMouseCursor::OnRightDown() { RecordStandInCall("CMouseCursor::OnRightDown"); }
void CMouseCursor::OnRightUp() { RecordStandInCall("CMouseCursor::OnRightUp"); }
