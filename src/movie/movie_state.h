// The movie folder's play state as a whole: the full-screen movie. The
// movie-texture library is the process's and stays loaded.
#pragma once

void ResetMovieState();
