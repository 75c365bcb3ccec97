// The message history (backlog).
#pragma once

// Completes the entry of the message being shown.
void CompleteBacklogEntry();

void ResetBacklog();
void ShutdownBacklog();
