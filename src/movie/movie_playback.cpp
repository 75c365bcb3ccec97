// Stand-ins until movies play: a full-screen movie is over at once and a
// movie layer has no clips.
#include "movie/movie_playback.h"

int IsFullscreenMovieFinished() { return 1; }
void CloseFullscreenMovie() {}
int LoadMovieTextureLibrary(platform::WindowHandle, int32_t) { return 1; }
void UnloadMovieTextureLibrary() {}
void PauseAllMovies(int32_t) {}
void DrawFullscreenMovie() {}
int SetMovieLoopMode(CMoviePlayer*, int32_t) { return 0; }
int JumpMovieClip(CMoviePlayer*, int32_t) { return 0; }
