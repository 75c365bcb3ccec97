// Stand-ins until the choice menu exists. It keeps the hover state it is
// given so that pointer dispatch behaves, and decides nothing. Each call
// reports itself.
#include "ui/choice_menu.h"

#include "core/stand_in_calls.h"

CTextBrunch* g_ChoiceMenu = nullptr;

void DeleteChoiceMenu() {
  delete g_ChoiceMenu;
  g_ChoiceMenu = nullptr;
}

int CTextBrunch::HasSelection() {
  RecordStandInCall("CTextBrunch::HasSelection");
  return selection != -1;
}
void CTextBrunch::SetHoverChoice(int32_t index) {
  RecordStandInCall("CTextBrunch::SetHoverChoice", index);
  selection = index == -2 ? (selection == -1 ? 0 : selection) : index;
}
int32_t CTextBrunch::DecideChoice(int32_t index) {
  RecordStandInCall("CTextBrunch::DecideChoice", index);
  return -1;
}
int32_t CTextBrunch::OnKey(uint32_t key) {
  RecordStandInCall("CTextBrunch::OnKey", key);
  return -1;
}
int32_t CTextBrunch::AddChoice(const char*, int32_t value, int32_t branchFlag) {
  RecordStandInCall("CTextBrunch::AddChoice", value, branchFlag);
  return 0;
}

int32_t CTextBrunch::AddChoiceDefault(const char* text, int32_t value) { return AddChoice(text, value, 0); }
