// Full-screen movie playback.
#pragma once

#include <cstdint>

#include "platform/window.h"

// None of these calls takes a movie handle, so the caller does not choose which one.
int IsFullscreenMovieFinished();
void CloseFullscreenMovie();

int LoadMovieTextureLibrary(platform::WindowHandle window, int32_t flag);
void UnloadMovieTextureLibrary();
void PauseAllMovies(int32_t on);
void DrawFullscreenMovie();
