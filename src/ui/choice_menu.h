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
  int32_t selection = -1;
};

extern CTextBrunch* g_ChoiceMenu;
