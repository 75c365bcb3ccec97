// Full-screen movie playback.
#pragma once

#include <cstdint>

#include "platform/window.h"

class CMoviePlayer;

int IsFullscreenMovieFinished();
void CloseFullscreenMovie();

int LoadMovieTextureLibrary(platform::WindowHandle window, int32_t flag);
void UnloadMovieTextureLibrary();
void PauseAllMovies(int32_t on);
void DrawFullscreenMovie();

// A movie layer's clip controls: the clip number + 1 when the current clip
// loops endlessly (else 0), and the clip made current.
int SetMovieLoopMode(CMoviePlayer* player, int32_t mode);
int JumpMovieClip(CMoviePlayer* player, int32_t index);
