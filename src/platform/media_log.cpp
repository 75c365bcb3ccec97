/*
 * Relies on the one-time load to silence the log, ignoring failure.
 */
#include "platform/media_log.h"

#include "platform/media_library.h"

namespace platform {

void QuietMediaLibraryLog() { LoadMediaLibrary(); }

}  // namespace platform
