// Stand-ins until the system-data file writer and the save image exist.
#include "save/save_image.h"
#include "save/system_data.h"

int WriteSystemData() { return 1; }
void ResetSaveBuffers() {}
void FreeSaveBuffers() {}
