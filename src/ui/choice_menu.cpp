// Stand-ins until the choice menu exists. It keeps the hover state it is
// given so that pointer dispatch behaves, and decides nothing.
#include "ui/choice_menu.h"

CTextBrunch* g_ChoiceMenu = nullptr;

int CTextBrunch::HasSelection() { return selection != -1; }
void CTextBrunch::SetHoverChoice(int32_t index) { selection = index == -2 ? (selection == -1 ? 0 : selection) : index; }
int32_t CTextBrunch::DecideChoice(int32_t) { return -1; }
int32_t CTextBrunch::OnKey(uint32_t) { return -1; }
int32_t CTextBrunch::AddChoice(const char*, int32_t, int32_t) { return 0; }
