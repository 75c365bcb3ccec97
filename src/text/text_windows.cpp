// Stand-ins until the text windows exist.
#include "text/text_windows.h"

int InitTextSystem() { return 1; }
void ShutdownTextSystem() {}
void SetTextWindowVisible(int32_t, int32_t) {}
