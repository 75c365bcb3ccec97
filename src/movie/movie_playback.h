// Movie playback: players of up to 32 clips, each with a pass count, whose
// current picture a movie layer draws, and the one full-screen movie that
// the script waits on. Every player is in one list, through which volume,
// mute, pause and device resets reach them all.
#pragma once

#include <cstdint>
#include <vector>

#include "core/byte_io.h"
#include "graphics/display_layer.h"
#include "movie/movie_texture.h"
#include "platform/window.h"

constexpr int kMovieClips = 32;
constexpr int kFullscreenBlockWords = 21;
constexpr int kMovieListHeaderBytes = 32;
constexpr int kMovieListEntryBytes = 104;
constexpr int kMovieListNameBytes = 32;

class CMoviePlayer {
 public:
  CMoviePlayer();
  ~CMoviePlayer();
  CMoviePlayer(const CMoviePlayer&) = delete;
  CMoviePlayer& operator=(const CMoviePlayer&) = delete;

  // A clip from a path (loose file, "movie.dat" entry, or the archive that holds it).
  bool AddClip(const char* path, int32_t loops);
  bool Start();
  // One step of a movie layer: the picture to draw, null when there is none.
  DisplayTexture* GetFrameTexture();
  // One step of the full-screen movie: 1 while it runs, 0 when it is over.
  int Update();
  void NextClip();
  void JumpClip(int32_t index);
  int32_t GetCurrentClip() const { return current; }
  double GetPosition();
  void PauseResume(bool pause);
  // Unlinks, frees the full-screen block and destroys every clip.
  void Release();

  void ApplyVolume();
  void ApplyVolumeTo(void* clip);

  CMoviePlayer* previous = nullptr;
  CMoviePlayer* next = nullptr;
  void* clips[kMovieClips] = {};
  MOVIECREATEINFO info = {};
  int32_t volume = 0;      // hundredths of a decibel
  int32_t passesLeft = 0;  // 0 or less: endless
  int32_t loopCounts[kMovieClips] = {};
  int32_t current = -1;
  bool playing = false;
  bool muted = false;
  double savedPosition = 0;
  bool switchPending = false;
  int32_t* fullscreenBlock = nullptr;

 private:
  // Makes a clip current: its info, passes and volume, then plays it.
  void BeginClip(int32_t index);
  // The end of a pass: rewinds, or moves on to the next clip, or finishes.
  void EndOfPass();
};

extern CMoviePlayer* g_FullscreenMovie;
// The library's operations; all null while it is not loaded.
extern MovieTextureExports g_MovieTextureExports;

int LoadMovieTextureLibrary(platform::WindowHandle window, int32_t load);
void UnloadMovieTextureLibrary();

// The movie folder's hooks: the movie layers' frames, clip controls and device
// reset in g_RenderHooks, their players in g_ObjectOwnedHooks, and the muting
// that sound asks for.
void RegisterMovieHooks();

// A movie layer's player, linked in the list and not started; null on failure.
CMoviePlayer* OpenMovie(const char* name, int32_t* width, int32_t* height, int32_t* flag, int32_t* textureWidth,
                        int32_t* textureHeight, int32_t loops);
CMoviePlayer* OpenMovieList(const char* name, int32_t* width, int32_t* height, int32_t* flag, int32_t* textureWidth,
                            int32_t* textureHeight);
int AddMovieClip(CMoviePlayer* player, const char* name, int32_t loops);

// One entry of a movie list file.
struct MovieListEntry {
  char name[kMovieListNameBytes + 1];
  int32_t loops;
};
// The entries of a movie list file; false when the header is not one. A short entry ends the list.
bool ParseMovieList(ByteReader& in, std::vector<MovieListEntry>* entries);

CMoviePlayer* PlayFullscreenMovie(const char* name, int32_t endless);
// Starts the full-screen movie and waits (up to about 5 s) until its clock moves: 1 when it runs.
int PlayMovieAndWait(const char* name);
int IsFullscreenMovieFinished();
void CloseFullscreenMovie();
// How long the full-screen movie's wait may sleep: until its next picture is
// due or its clip ends, at most `longest` ms (longest when nothing plays).
uint32_t FullscreenMovieWaitMs(uint32_t longest);
void DrawFullscreenMovie();
int MovieRenderCallback(DisplayTexture* texture, int width, int height, float u, float v);

// A movie layer's clip controls: the clip number + 1 when the current clip
// loops endlessly (else 0), and the clip made current.
int SetMovieLoopMode(CMoviePlayer* player, int32_t mode);
int JumpMovieClip(CMoviePlayer* player, int32_t index);

// Volume 0..10000 for one player, or for every player and the full-screen movie (null).
void SetMovieVolume(CMoviePlayer* player, int32_t volume);
void SetMoviesMuted(int32_t on);
void PauseAllMovies(int32_t on);
void PrepareMoviesForDeviceReset();
bool RestoreMoviesAfterDeviceReset();

// Players in the list (the full-screen movie is not among them).
int CountMoviePlayers();
// Frees every player of the list and the full-screen movie (players of
// layers are freed by their layers first).
void ReleaseAllMovies();
