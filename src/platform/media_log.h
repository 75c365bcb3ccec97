// The media decoding library's own log: the engine reports what it refuses
// in one line of its own, so the library's messages (one per damaged packet)
// are off from the moment the library is loaded. This loads it for a user of
// its own functions, so the log is quiet before its first call.
#pragma once

namespace platform {

void QuietMediaLibraryLog();

}  // namespace platform
