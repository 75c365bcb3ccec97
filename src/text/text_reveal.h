// The character-by-character reveal of printed text.
#pragma once

void FinishAllTextReveals();
int IsAnyTextRevealRunning();
