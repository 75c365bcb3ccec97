// The graphics folder's play state as a whole: the objects of the scene and
// the image buffers. The display device, the graphic pool and its definitions
// cache, the screen map, the render hooks and the renderer's tables belong to
// the running display and stay as InitGraphics made them.
#pragma once

void ResetGraphicsState();
