// Full-screen movie playback.
#pragma once

int IsFullscreenMovieFinished();
void CloseFullscreenMovie();
