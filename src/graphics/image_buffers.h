// Image buffers the script draws into, and their worker thread.
#pragma once

// Frees every image buffer, waiting for its queued jobs first.
void FreeAllImageBuffers();
