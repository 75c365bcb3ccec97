// Stand-ins until movies play: a full-screen movie is over at once and a
// movie layer has no clips. Each call reports itself.
#include "movie/movie_playback.h"

#include "core/stand_in_calls.h"

int IsFullscreenMovieFinished() {
  RecordStandInCall("IsFullscreenMovieFinished");
  return 1;
}
void CloseFullscreenMovie() { RecordStandInCall("CloseFullscreenMovie"); }
int LoadMovieTextureLibrary(platform::WindowHandle, int32_t flag) {
  RecordStandInCall("LoadMovieTextureLibrary", flag);
  return 1;
}
void UnloadMovieTextureLibrary() { RecordStandInCall("UnloadMovieTextureLibrary"); }
void PauseAllMovies(int32_t on) { RecordStandInCall("PauseAllMovies", on); }
void DrawFullscreenMovie() { RecordStandInCall("DrawFullscreenMovie"); }
int SetMovieLoopMode(CMoviePlayer*, int32_t mode) {
  RecordStandInCall("SetMovieLoopMode", mode);
  return 0;
}
int JumpMovieClip(CMoviePlayer*, int32_t index) {
  RecordStandInCall("JumpMovieClip", index);
  return 0;
}
