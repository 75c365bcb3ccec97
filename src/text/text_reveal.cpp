// Stand-ins until text reveal exists: nothing is ever being revealed. Each
// call reports itself.
#include "text/text_reveal.h"

#include "core/stand_in_calls.h"

void FinishAllTextReveals() { RecordStandInCall("FinishAllTextReveals"); }
int IsAnyTextRevealRunning() {
  RecordStandInCall("IsAnyTextRevealRunning");
  return 0;
}
