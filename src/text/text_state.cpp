#include "text/text_state.h"

#include "text/message_history.h"

void ResetTextState() { ResetBacklog(); }
