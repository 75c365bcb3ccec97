// Stand-ins until the message history exists.
#include "text/message_history.h"

void CompleteBacklogEntry() {}
void ResetBacklog() {}
void ShutdownBacklog() {}
