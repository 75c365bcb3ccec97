// Stand-ins for sound and movie functions that are not built yet.
#include "sound/movie_playback.h"
#include "sound/sound_requests.h"

void StopVoice(int32_t, int32_t) {}
int IsFullscreenMovieFinished() { return 1; }
void CloseFullscreenMovie() {}
