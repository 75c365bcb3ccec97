// Stand-ins until text reveal exists: nothing is ever being revealed.
#include "text/text_reveal.h"

void FinishAllTextReveals() {}
int IsAnyTextRevealRunning() { return 0; }
