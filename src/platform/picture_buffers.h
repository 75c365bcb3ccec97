// Memory for a picture decoder's pictures, on huge pages where the system
// gives them. A decoded picture is written by the decoder and read again by
// the window thread a few frames later, each time after a sleep: on small
// pages its megabyte and a half is some four hundred cold page walks a pass.
#pragma once

struct AVCodecContext;

namespace platform {

struct PictureBuffers;

// Null when there is no memory for the bookkeeping; the decoder then uses
// the library's own buffers.
PictureBuffers* CreatePictureBuffers();

// Makes `codec`, before it is opened, take its pictures from `buffers`.
// Pictures of a layout the buffers do not hold, and any the buffers cannot
// give, come from the library's own allocator as before.
void UsePictureBuffers(AVCodecContext* codec, PictureBuffers* buffers);

// After the codec using them is freed. Pictures still referenced keep their
// memory until the last of them is unreferenced.
void ReleasePictureBuffers(PictureBuffers* buffers);

}  // namespace platform
