// Stand-ins until the message history exists; each call reports itself.
#include "text/message_history.h"

#include "core/stand_in_calls.h"

void CompleteBacklogEntry() { RecordStandInCall("CompleteBacklogEntry"); }
void ResetBacklog() { RecordStandInCall("ResetBacklog"); }
void ShutdownBacklog() { RecordStandInCall("ShutdownBacklog"); }
