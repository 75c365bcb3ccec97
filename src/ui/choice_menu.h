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
  int32_t selection = -1;
};

extern CTextBrunch* g_ChoiceMenu;
