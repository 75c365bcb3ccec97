// Stand-ins for sound and movie functions that are not built yet.
#include "movie/movie_playback.h"
#include "sound/sound_requests.h"

void StopVoice(int32_t, int32_t) {}
// Reports the movie as finished at once, so a caller polling for its end goes straight on.
int IsFullscreenMovieFinished() { return 1; }
void CloseFullscreenMovie() {}

// Returns 1 without creating a thread; the requests below then do nothing.
int StartSoundThread(platform::WindowHandle) { return 1; }
void StopSoundThread() {}
void SetBgmVolume(int32_t) {}
void SetSeGroupVolume(int32_t, int32_t) {}
void SetBgmPause(int32_t, int32_t) {}
void PauseAllSoundEffects(int32_t) {}
void MuteAllSound(int32_t) {}
void PauseAllSound(int32_t) {}
int LoadMovieTextureLibrary(platform::WindowHandle, int32_t) { return 1; }
void UnloadMovieTextureLibrary() {}
void PauseAllMovies(int32_t) {}
void DrawFullscreenMovie() {}
// Returns 0 without reading the player, so the pointer's value does not matter here.
int SetMovieLoopMode(CMoviePlayer*, int32_t) { return 0; }
int JumpMovieClip(CMoviePlayer*, int32_t) { return 0; }
