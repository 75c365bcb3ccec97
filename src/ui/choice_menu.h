// The choice menu: script-built choices shown as picture rows.
#pragma once

#include <cstdint>

class CTextBrunch {
 public:
  virtual ~CTextBrunch() = default;
  int HasSelection();
  // index: a choice, -2 the first choice when none is selected, -1 none.
  void SetHoverChoice(int32_t index);
  // index -2 decides the selected choice; returns its script offset or -1.
  int32_t DecideChoice(int32_t index);
  // A key for the menu; Return decides the selected choice (its offset), other
  // keys move the selection and answer -1.
  int32_t OnKey(uint32_t key);
  // Adds a choice with its script value; a nonzero branch flag picks the
  // chosen look once the flag is set. The index of the last choice, or 0.
  int32_t AddChoice(const char* text, int32_t value, int32_t branchFlag);
  // A choice without a branch flag.
  int32_t AddChoiceDefault(const char* text, int32_t value);
  int32_t selection = -1;
};

extern CTextBrunch* g_ChoiceMenu;
void DeleteChoiceMenu();
