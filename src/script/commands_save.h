// State of the save, load and slot-information commands.
#pragma once

#include <cstdint>

struct ThumbnailSize {
  int32_t width;
  int32_t height;
};

extern int32_t g_ResumeMarkerId;
extern ThumbnailSize g_ThumbnailSize;
// No resume marker; thumbnails of 160 x 90.
void ResetSaveCommands();
