// Stand-ins until the save image exists; each call reports itself.
#include "save/save_image.h"

#include "core/stand_in_calls.h"

void ResetSaveBuffers() { RecordStandInCall("ResetSaveBuffers"); }
void FreeSaveBuffers() { RecordStandInCall("FreeSaveBuffers"); }
