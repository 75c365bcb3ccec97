// The media decoding library's own log: the engine reports what it refuses
// in one line of its own, so the library's messages (one per damaged packet)
// are turned off once for every user of the library.
#pragma once

namespace platform {

void QuietMediaLibraryLog();

}  // namespace platform
