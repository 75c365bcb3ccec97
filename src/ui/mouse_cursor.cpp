// Stand-ins until the mouse-cursor controller exists.
#include "ui/mouse_cursor.h"

CMouseCursor* g_MouseCursor = nullptr;

void CMouseCursor::Shutdown() {}
void CMouseCursor::SetModalShown(int32_t) {}
void CMouseCursor::OnMove(int32_t, int32_t) {}
void CMouseCursor::OnLeftDown(int32_t) {}
int CMouseCursor::OnLeftUp() { return 1; }
void CMouseCursor::OnRightDown() {}
void CMouseCursor::OnRightUp() {}
