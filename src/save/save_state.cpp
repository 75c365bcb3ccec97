#include "save/save_state.h"

#include "save/save_image.h"

void ResetSaveState() { ResetSaveBuffers(); }
