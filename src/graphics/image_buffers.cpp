// Stand-in until the script's image buffers exist; the call reports itself.
#include "graphics/image_buffers.h"

#include "core/stand_in_calls.h"

void FreeAllImageBuffers() { RecordStandInCall("FreeAllImageBuffers"); }
