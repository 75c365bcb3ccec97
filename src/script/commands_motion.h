// State of the motion, image-buffer, layer-animation and movie-layer commands.
#pragma once

// Gives the image buffers the save slots' thumbnail files and size.
void RegisterImageBufferHooks();
