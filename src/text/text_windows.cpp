// Stand-ins until the text windows exist; each call reports itself.
#include "text/text_windows.h"

#include "core/stand_in_calls.h"

int InitTextSystem() {
  RecordStandInCall("InitTextSystem");
  return 1;
}
void ShutdownTextSystem() { RecordStandInCall("ShutdownTextSystem"); }
void SetTextWindowVisible(int32_t window, int32_t visible) {
  RecordStandInCall("SetTextWindowVisible", window, visible);
}
