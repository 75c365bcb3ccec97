/*
 * Resetting closes the full-screen movie and does nothing to layers' players here.
 */
#include "movie/movie_state.h"

#include "movie/movie_playback.h"

void ResetMovieState() { CloseFullscreenMovie(); }
