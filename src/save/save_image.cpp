// Stand-ins until the save image exists.
#include "save/save_image.h"

void ResetSaveBuffers() {}
void FreeSaveBuffers() {}
