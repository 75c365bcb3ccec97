/*
 * Plays movies through a table of library functions, either as layers of the scene or as one
 * full-screen movie. A CMoviePlayer holds up to kMovieClips clips that run in order, each for its
 * own number of passes. Players of layers are linked behind g_MovieListHead, while the full-screen
 * one is reached through g_FullscreenMovie alone, so work on every player has to visit both.
 * Nothing advances in the background: fetching a layer's texture or polling the full-screen movie
 * is what notices a clip's end and rewinds it or moves on. LoadMovieTextureLibrary has to fill the
 * table before a movie can be opened.
 */
#include "movie/movie_playback.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "base/archives.h"
#include "base/base_paths.h"
#include "base/frame_clock.h"
#include "base/game_files.h"
#include "graphics/draw_mode.h"
#include "graphics/frame_renderer.h"
#include "graphics/frame_reuse.h"
#include "graphics/graphic_object.h"
#include "graphics/object_table.h"
#include "graphics/screen_map.h"
#include "platform/clock.h"
#include "platform/gl_device.h"
#include "platform/gl_textures.h"
#include "sound/sound_requests.h"
#include "sound/sound_stream.h"
#include "system_data/settings.h"

// Owned here and not linked into the player list; CloseFullscreenMovie destroys it.
CMoviePlayer* g_FullscreenMovie = nullptr;
// Empty until the library is loaded and again after it is unloaded, which is why so many calls
// test their entry first.
MovieTextureExports g_MovieTextureExports = {};

namespace {

// The comparison uses sizeof, so the closing zero byte has to match as well.
constexpr char kMovieListMagic[] = "KESTOLISTFILE";
// Byte offsets: the clip count within the file's header and the pass count within an entry.
constexpr int kListCountOffset = 20;
constexpr int kListLoopsOffset = 64;
// 501 polls of 10 ms let PlayMovieAndWait wait about five seconds.
constexpr int kWaitPolls = 501;
constexpr uint32_t kWaitPollMs = 10;

// The head of the player list: a record without clips.
CMoviePlayer g_MovieListHead;
platform::WindowHandle g_MovieWindow = 0;

const MovieTextureExports& Lib() { return g_MovieTextureExports; }

// The head is a real record, so a linked player has a previous one and Release can unlink it
// without a special case for the first.
void LinkAfterHead(CMoviePlayer* p) {
  p->previous = &g_MovieListHead;
  p->next = g_MovieListHead.next;
  if (g_MovieListHead.next) g_MovieListHead.next->previous = p;
  g_MovieListHead.next = p;
}

template <typename F>
void ForEachPlayer(F f) {
  for (CMoviePlayer* p = g_MovieListHead.next; p;) {
    // Read before the call, because f may unlink or delete p. f must leave the other players in
    // place.
    CMoviePlayer* next = p->next;
    f(p);
    p = next;
  }
}

std::string MoviePath(const char* name) { return std::string(g_BaseDir) + "movie\\" + name; }

void DestroyPlayer(CMoviePlayer* player) {
  if (!player) return;
  // The destructor releases again, which does nothing more: Release clears the links and pointers
  // it has dealt with.
  player->Release();
  delete player;
}

// The sizes a movie's creator reports: the picture's, and its texture's.
void ReportSizes(CMoviePlayer* p, int32_t* width, int32_t* height, int32_t* flag, int32_t* textureWidth,
                 int32_t* textureHeight) {
  // Needs the first clip open, as its info and texture are read. Without a texture to measure, the
  // size is worked out from the share the picture covers: a width of 640 with uExtent 0.625 gives
  // 1024.
  const MOVIECREATEINFO& i = p->info;
  if (width) *width = static_cast<int32_t>(i.width);
  if (height) *height = static_cast<int32_t>(i.height);
  if (flag) *flag = 1;
  int32_t tw = 0, th = 0;
  if (DisplayTexture* t = Lib().referenceTexture ? Lib().referenceTexture(p->clips[0]) : nullptr) {
    tw = platform::gpu::TextureWidth(t);
    th = platform::gpu::TextureHeight(t);
  } else {
    tw = i.uExtent > 0 ? static_cast<int32_t>(std::lround(i.width / i.uExtent)) : static_cast<int32_t>(i.width);
    th = i.vExtent > 0 ? static_cast<int32_t>(std::lround(i.height / i.vExtent)) : static_cast<int32_t>(i.height);
  }
  if (textureWidth) *textureWidth = tw;
  if (textureHeight) *textureHeight = th;
}

// The quad of a picture of width x height centred on the game screen.
void DrawCentredQuad(DisplayTexture* texture, float width, float height, float u, float v) {
  float left, right, top, bottom;
  GetCenteredSpanX(&left, &right, width);
  GetCenteredSpanY(&top, &bottom, height);
  // The corners run in strip order, top pair and then bottom pair, for two triangles. The half
  // pixel taken off lines texels up with pixels under Direct3D 9's convention.
  const ScreenVertex quad[4] = {
      {left - 0.5f, top - 0.5f, 0, 1, 0xFFFFFFFFu, 0, 0, 0},
      {right - 0.5f, top - 0.5f, 0, 1, 0xFFFFFFFFu, 0, u, 0},
      {left - 0.5f, bottom - 0.5f, 0, 1, 0xFFFFFFFFu, 0, 0, v},
      {right - 0.5f, bottom - 0.5f, 0, 1, 0xFFFFFFFFu, 0, u, v},
  };
  SetDrawMode(0);
  BindTexture(texture);
  platform::gpu::DrawPrimitiveUP(platform::gpu::kTriangleStrip, 2, quad, sizeof(ScreenVertex));
}

// An opaque picture of the full-screen movie that covers the whole back
// buffer at its own size is copied there: the same pixels as the quad over
// the clear, for one copy instead of a clear and a textured draw of the
// screen. False when it does not fit so (the quad is drawn instead).
bool CopyCoveringPicture(DisplayTexture* texture, int width, int height, float u, float v) {
  CMoviePlayer* p = g_FullscreenMovie;
  if (!p || !p->clips[0] || !Lib().isOpaque || !Lib().isOpaque(p->clips[0])) return false;
  // Texture and picture must be the same size, as the copy takes the whole surface and would bring
  // padding along.
  if (u != 1.0f || v != 1.0f || platform::gpu::TextureWidth(texture) != width ||
      platform::gpu::TextureHeight(texture) != height) {
    return false;
  }
  const int backWidth = platform::gpu::BackBufferWidth(), backHeight = platform::gpu::BackBufferHeight();
  float left, right, top, bottom;
  GetCenteredSpanX(&left, &right, static_cast<float>(width));
  GetCenteredSpanY(&top, &bottom, static_cast<float>(height));
  // The centred spans must match the back buffer exactly; otherwise borders would have to be
  // cleared around the picture.
  if (width != backWidth || height != backHeight || left != 0 || top != 0 || right != backWidth ||
      bottom != backHeight) {
    return false;
  }
  platform::gpu::Surface* level = platform::gpu::GetSurfaceLevel(texture);
  platform::gpu::BeginScene();
  if (!level || !platform::gpu::StretchRect(level, nullptr, platform::gpu::GetBackBuffer(), nullptr)) return false;
  EndSceneWithBorders();
  return true;
}

// --- what the graphics folder calls back ------------------------------------

DisplayTexture* MovieLayerTexture(GraphicObject* object) {
  // Fetching the texture also drives the player: a clip that has reached its end is rewound or
  // followed by the next one here.
  return object && object->movie ? object->movie->GetFrameTexture() : nullptr;
}

CMoviePlayer* OpenMovieLayer(const char* name, int32_t isList, int32_t loop, int32_t* width, int32_t* height,
                             int32_t* textureWidth, int32_t* textureHeight) {
  int32_t flag = 0;
  // The loop argument counts for a single movie alone, where non-zero means endless (-1); a list
  // brings a pass count for each entry.
  CMoviePlayer* p = isList ? OpenMovieList(name, width, height, &flag, textureWidth, textureHeight)
                           : OpenMovie(name, width, height, &flag, textureWidth, textureHeight, loop ? -1 : 1);
  if (p) p->Start();
  return p;
}

}  // namespace

// Connects the graphics and sound code to the players through function pointers. With destroyMovie
// installed, objects can free the player they own without knowing its type.
void RegisterMovieHooks() {
  g_RenderHooks.movieFrameTexture = &MovieLayerTexture;
  g_RenderHooks.setMovieLoopMode = &SetMovieLoopMode;
  g_RenderHooks.jumpMovieClip = &JumpMovieClip;
  g_RenderHooks.prepareMoviesForDeviceReset = &PrepareMoviesForDeviceReset;
  g_RenderHooks.restoreMoviesAfterDeviceReset = &RestoreMoviesAfterDeviceReset;
  g_ObjectOwnedHooks.destroyMovie = &DestroyPlayer;
  g_ObjectOwnedHooks.openMovie = &OpenMovieLayer;
  g_SetMoviesMutedHook = [](int on) { SetMoviesMuted(on); };
  // The list does not hold the full-screen movie, so both are asked.
  AddMovesByItselfHook([] { return g_FullscreenMovie != nullptr || CountMoviePlayers() != 0; });
}

// --- the player -------------------------------------------------------------

CMoviePlayer::CMoviePlayer() = default;

CMoviePlayer::~CMoviePlayer() { Release(); }

void CMoviePlayer::ApplyVolumeTo(void* clip) {
  // Muting changes what is sent to the clip and leaves the stored volume alone, so unmuting brings
  // it back.
  if (clip && Lib().setVolume) Lib().setVolume(clip, muted ? platform::kSilentMillibels : volume);
}

void CMoviePlayer::ApplyVolume() {
  for (void* clip : clips) ApplyVolumeTo(clip);
}

// Takes the first free slot and looks for the movie in movie.dat or as a loose file, then in
// whichever archive lists it. Returns false with the slots unchanged when they are full or nothing
// opens.
bool CMoviePlayer::AddClip(const char* path, int32_t loops) {
  if (!path || !Lib().createByHandle) return false;
  int slot = 0;
  while (slot < kMovieClips && clips[slot]) ++slot;
  if (slot == kMovieClips) return false;
  void* clip = nullptr;
  const std::string movieArchive = std::string(g_BaseDir) + "movie.dat";
  if (GameFile* file = OpenGameFileAt(path, movieArchive.c_str())) {
    // A file inside the archive is passed on as an open handle with its offset; a loose one is
    // closed and opened again by path.
    if (file->inArchive) {
      clip = Lib().createByHandle("movie.dat", file, file->baseOffset, 0);
    } else {
      CloseGameFile(file);
      if (Lib().create) clip = Lib().create(path, 1);
    }
  } else {
    std::string archive;
    if (FindArchiveForFile(path, &archive)) {
      if (GameFile* entry = OpenGameFileAt(path, archive.c_str())) {
        clip = Lib().createByHandle(archive.c_str(), entry, entry->baseOffset, 1);
      }
    }
  }
  if (!clip) return false;
  clips[slot] = clip;
  ApplyVolumeTo(clip);
  // 0 passes is endless like a negative count, as list files use it.
  loopCounts[slot] = loops;
  // The first clip's info is loaded at once, because ReportSizes reads it before playback starts.
  // Start does not set passesLeft either and relies on the value put here.
  if (slot == 0) {
    if (Lib().getInfo) Lib().getInfo(clip, &info);
    passesLeft = loopCounts[0];
  }
  if (Lib().setPosition) Lib().setPosition(clip, 0);
  return true;
}

// Makes the clip current with its own info, passes and volume. It plays from where the clip
// stands, which for one not yet played is the 0 set by AddClip.
void CMoviePlayer::BeginClip(int32_t index) {
  current = index;
  void* clip = clips[index];
  if (Lib().getInfo) Lib().getInfo(clip, &info);
  passesLeft = loopCounts[index];
  ApplyVolumeTo(clip);
  if (Lib().play) Lib().play(clip);
}

bool CMoviePlayer::Start() {
  // A player not yet started begins with clip 0; one that already has a current clip starts that
  // one again.
  const int32_t index = current < 0 ? 0 : current;
  if (!clips[index]) return false;
  if (Lib().getInfo) Lib().getInfo(clips[index], &info);
  if (Lib().play) Lib().play(clips[index]);
  current = index;
  playing = true;
  return true;
}

void CMoviePlayer::EndOfPass() {
  void* clip = clips[current];
  // A count of 0 or less repeats endlessly. A count of 3 rewinds at the first two ends, going to 2
  // and then 1, and the third end moves on to the next clip.
  if (passesLeft <= 0 || passesLeft > 1) {
    if (passesLeft > 1) --passesLeft;
    if (Lib().setPosition) Lib().setPosition(clip, 0);
    return;
  }
  passesLeft = 0;
  const int32_t nextIndex = current + 1;
  if (nextIndex < kMovieClips && clips[nextIndex]) {
    BeginClip(nextIndex);
    // The finished clip is not stopped yet: GetFrameTexture goes on showing it until the new one
    // has moved past its start, so no empty frame appears between them.
    switchPending = true;
    return;
  }
  if (Lib().stop) Lib().stop(clip);
  playing = false;
}

DisplayTexture* CMoviePlayer::GetFrameTexture() {
  if (current < 0 || !playing || !clips[current]) return nullptr;
  DisplayTexture* texture = nullptr;
  // During a switch the earlier clip's picture is used until the new clip's position rises above
  // 0; then the earlier clip is stopped.
  if (switchPending && current > 0) {
    void* previousClip = clips[current - 1];
    if (Lib().getPosition(clips[current]) > 0) {
      texture = Lib().referenceTexture(clips[current]);
      if (Lib().stop) Lib().stop(previousClip);
      switchPending = false;
    } else {
      texture = Lib().referenceTexture(previousClip);
    }
  } else {
    switchPending = false;
    texture = Lib().referenceTexture(clips[current]);
  }
  // Tested after the texture is taken, so the frame that finds the end still shows a picture. The
  // position and info both belong to the current clip, which BeginClip keeps in step.
  if (Lib().getPosition(clips[current]) >= info.endTime) EndOfPass();
  return texture;
}

// Advances a player without fetching its picture, as the full-screen movie needs. Returns 1 while
// it plays on, including after a rewind, and 0 once it is over.
int CMoviePlayer::Update() {
  if (current < 0 || !playing || !clips[current]) return 0;
  if (Lib().getPosition(clips[current]) < info.endTime) return 1;
  EndOfPass();
  switchPending = false;
  return playing ? 1 : 0;
}

// Leaves the clip at once, whatever passes it had left; after the last clip the player stops.
void CMoviePlayer::NextClip() {
  if (current < 0 || !playing) return;
  if (Lib().stop) Lib().stop(clips[current]);
  const int32_t nextIndex = current + 1;
  if (nextIndex < kMovieClips && clips[nextIndex]) {
    BeginClip(nextIndex);
  } else {
    playing = false;
  }
}

void CMoviePlayer::JumpClip(int32_t index) {
  if (current < 0 || !playing) return;
  if (Lib().stop) Lib().stop(clips[current]);
  // An index without a clip ends playback, and current stays on the clip just stopped.
  if (index < 0 || index >= kMovieClips || !clips[index]) {
    playing = false;
    return;
  }
  current = index;
  if (Lib().getInfo) Lib().getInfo(clips[index], &info);
  passesLeft = loopCounts[index];
  ApplyVolumeTo(clips[index]);
  // The target may have played before, so it is rewound here.
  if (Lib().setPosition) Lib().setPosition(clips[index], 0);
  if (Lib().play) Lib().play(clips[index]);
  switchPending = false;
}

// Gives 0 without a current clip, which PlayMovieAndWait reads as not yet started.
double CMoviePlayer::GetPosition() {
  if (current < 0 || !clips[current] || !Lib().getPosition) return 0;
  return Lib().getPosition(clips[current]);
}

// Leaves the playing flag alone on pausing, so resuming restarts a clip that was running and
// merely repositions one that had ended.
void CMoviePlayer::PauseResume(bool pause) {
  if (current < 0 || !clips[current]) return;
  void* clip = clips[current];
  if (pause) {
    if (Lib().stop) Lib().stop(clip);
    savedPosition = GetPosition();
  } else {
    if (Lib().setPosition) Lib().setPosition(clip, savedPosition);
    if (playing && Lib().play) Lib().play(clip);
  }
}

void CMoviePlayer::Release() {
  // A player that was never linked has null links, so this also serves the full-screen movie and
  // one that failed to open.
  if (previous) previous->next = next;
  if (next) next->previous = previous;
  previous = next = nullptr;
  delete[] fullscreenBlock;
  fullscreenBlock = nullptr;
  for (void*& clip : clips) {
    if (clip && Lib().destroy) Lib().destroy(clip);
    clip = nullptr;
  }
  // With no current clip the playback methods return early, so a released player that its layer
  // still holds stays usable as an empty one.
  current = -1;
  playing = false;
}

// --- the library ------------------------------------------------------------

int LoadMovieTextureLibrary(platform::WindowHandle window, int32_t load) {
  g_MovieWindow = window;
  // With load 0 the table stays as it is and the window is still recorded.
  if (load) g_MovieTextureExports = BuiltInMovieTextureExports();
  g_FullscreenMovie = nullptr;
  return 1;
}

// Players of movie layers still alive lose their clips; their layers free them.
void UnloadMovieTextureLibrary() {
  CloseFullscreenMovie();
  ForEachPlayer([](CMoviePlayer* p) { p->Release(); });
  // Emptied last: releasing the clips above needs the table's destroy entry.
  g_MovieTextureExports = {};
}

// Deletes the player records themselves, unlike unloading, so a layer must not use its player
// afterwards.
void ReleaseAllMovies() {
  CloseFullscreenMovie();
  ForEachPlayer(&DestroyPlayer);
}

// Counts linked players, playing or not. The full-screen movie and released players are not among
// them.
int CountMoviePlayers() {
  int n = 0;
  ForEachPlayer([&n](CMoviePlayer*) { ++n; });
  return n;
}

// --- movie layers -------------------------------------------------------------

int AddMovieClip(CMoviePlayer* player, const char* name, int32_t loops) {
  if (!player || !name) return 0;
  return player->AddClip(MoviePath(name).c_str(), loops) ? 1 : 0;
}

CMoviePlayer* OpenMovie(const char* name, int32_t* width, int32_t* height, int32_t* flag, int32_t* textureWidth,
                        int32_t* textureHeight, int32_t loops) {
  if (!name) return nullptr;
  auto* p = new (std::nothrow) CMoviePlayer();
  if (!p) return nullptr;
  // Set before the clip is added, so that AddClip can apply it to the new clip.
  SetMovieVolume(p, g_MovieVolume);
  if (!AddMovieClip(p, name, loops)) {
    delete p;
    return nullptr;
  }
  ReportSizes(p, width, height, flag, textureWidth, textureHeight);
  // Linked once nothing can fail any more; until then a plain delete is enough.
  LinkAfterHead(p);
  return p;
}

bool ParseMovieList(ByteReader& in, std::vector<MovieListEntry>* entries) {
  uint8_t header[kMovieListHeaderBytes];
  if (!in.Bytes(header, sizeof header)) return false;
  if (std::memcmp(header, kMovieListMagic, sizeof kMovieListMagic) != 0) return false;
  // The count is read from the header's own bytes; a negative or zero count gives an empty list.
  ByteReader countField(header + kListCountOffset, 4);
  int32_t count = 0;
  countField.I32(count);
  entries->clear();
  for (int32_t i = 0; i < count; ++i) {
    uint8_t raw[kMovieListEntryBytes];
    // A file shorter than its count promises is accepted with the entries read so far.
    if (!in.Bytes(raw, sizeof raw)) break;
    MovieListEntry e{};
    std::memcpy(e.name, raw, kMovieListNameBytes);
    // The stored name may fill its field without a closing zero, so one is put after it.
    e.name[kMovieListNameBytes] = 0;
    ByteReader loops(raw + kListLoopsOffset, 4);
    loops.I32(e.loops);
    entries->push_back(e);
  }
  return true;
}

CMoviePlayer* OpenMovieList(const char* name, int32_t* width, int32_t* height, int32_t* flag, int32_t* textureWidth,
                            int32_t* textureHeight) {
  if (!name) return nullptr;
  // The list itself comes from the graph folder or archive.chs, while the clips it names are
  // looked up as movies.
  const std::string path = std::string(g_BaseDir) + "graph\\" + name;
  const std::string archive = std::string(g_BaseDir) + "archive.chs";
  std::vector<uint8_t> bytes;
  GameFile* file = OpenGameFileAt(path.c_str(), archive.c_str());
  if (!file) return nullptr;
  bytes.resize(file->size);
  const int read = bytes.empty() ? 0 : ReadGameFile(file, bytes.data());
  CloseGameFile(file);
  if (!read) return nullptr;
  ByteReader in(bytes.data(), bytes.size());
  std::vector<MovieListEntry> entries;
  if (!ParseMovieList(in, &entries) || entries.empty()) return nullptr;
  // The first entry creates the player, so the sizes reported are those of its clip.
  CMoviePlayer* p = OpenMovie(entries[0].name, width, height, flag, textureWidth, textureHeight, entries[0].loops);
  if (!p) return nullptr;
  for (size_t i = 1; i < entries.size(); ++i) {
    // One clip that cannot be opened fails the whole list, and so does an entry beyond the
    // kMovieClips slots.
    if (!AddMovieClip(p, entries[i].name, entries[i].loops)) {
      DestroyPlayer(p);
      return nullptr;
    }
  }
  return p;
}

// Mode 0 moves on to the next clip, mode 1 ends the clip after its running
// pass; the result tells what the clip was doing before.
int SetMovieLoopMode(CMoviePlayer* player, int32_t mode) {
  if (!player) return 0;
  const int32_t clip = player->current;
  // Worked out before the mode is applied, as both modes can change passesLeft. The result is the
  // clip's number counted from 1, so an endless clip 2 gives 3, and 0 means it was not endless.
  const bool endless = clip >= 0 && player->passesLeft <= 0;
  if (mode == 0) player->NextClip();
  if (mode == 1) player->passesLeft = 1;
  return endless ? clip + 1 : 0;
}

int JumpMovieClip(CMoviePlayer* player, int32_t index) {
  if (!player) return 0;
  player->JumpClip(index);
  // After an index without a clip this is still the former clip's number, not the one asked for.
  return player->current;
}

// --- the full-screen movie ------------------------------------------------------

CMoviePlayer* PlayFullscreenMovie(const char* name, int32_t endless) {
  // Whatever was running is closed first, even when no name is given or the new movie then fails
  // to open.
  CloseFullscreenMovie();
  if (!name) return nullptr;
  auto* p = new (std::nothrow) CMoviePlayer();
  if (!p) return nullptr;
  SetMovieVolume(p, g_MovieVolume);
  if (!p->AddClip(MoviePath(name).c_str(), endless ? -1 : 1)) {
    delete p;
    return nullptr;
  }
  // From here the library hands the clip's pictures to MovieRenderCallback, which draws and
  // presents them itself.
  if (Lib().setRenderFunction) Lib().setRenderFunction(p->clips[0], &MovieRenderCallback);
  // The words start as zero; the first five receive the sizes and the flag from ReportSizes.
  p->fullscreenBlock = new (std::nothrow) int32_t[kFullscreenBlockWords]();
  if (!p->fullscreenBlock) {
    delete p;
    return nullptr;
  }
  int32_t* block = p->fullscreenBlock;
  ReportSizes(p, &block[0], &block[1], &block[2], &block[3], &block[4]);
  if (!p->Start()) {
    delete p;
    return nullptr;
  }
  // Published last, so a failure above leaves no full-screen movie set.
  g_FullscreenMovie = p;
  return p;
}

// Waits for the movie to start, not to end: returns 1 as soon as its position leaves 0. If that
// does not happen in time, the movie is closed and 0 is returned.
int PlayMovieAndWait(const char* name) {
  CMoviePlayer* p = PlayFullscreenMovie(name, 0);
  if (!p) return 0;
  for (int i = 0; i < kWaitPolls; ++i) {
    if (p->GetPosition() != 0.0) return 1;
    platform::SleepMs(kWaitPollMs);
  }
  CloseFullscreenMovie();
  return 0;
}

int IsFullscreenMovieFinished() {
  if (!g_FullscreenMovie || !g_FullscreenMovie->fullscreenBlock) return 1;
  // Asking is what moves the movie on: Update rewinds an endless one at its end. With no movie the
  // answer is finished.
  return g_FullscreenMovie->Update() ? 0 : 1;
}

// Tells how long the caller may sleep before the movie needs attention, never more than longest.
uint32_t FullscreenMovieWaitMs(uint32_t longest) {
  CMoviePlayer* p = g_FullscreenMovie;
  if (!p || p->current < 0 || !p->playing || !p->clips[p->current] || !Lib().secondsToNextPicture) return longest;
  void* clip = p->clips[p->current];
  // Asking the position shows a picture that has come due; then the next.
  const double position = Lib().getPosition ? Lib().getPosition(clip) : 0;
  // A picture counts as due a tenth of a millisecond early.
  const double picture = Lib().secondsToNextPicture(clip);
  // Rounded up so that the wait does not end early: a picture 0.0123 s away gives 12.2 and so 13
  // ms. A negative answer means there is no picture to wait for.
  double ms = picture >= 0 ? std::ceil((picture - 1e-4) * 1000.0) : -1;
  // With no picture decoded yet, the clip's end is the next thing to look at.
  const double end = std::ceil((p->info.endTime - position) * 1000.0);
  // The clip's end may come before the next picture and has to be noticed in time to rewind or
  // stop.
  if (ms < 0 || end < ms) ms = end;
  // The pass before this one took what was due: one still due cannot be
  // shown now (no device), and is looked at again a step later.
  if (ms <= 0) return std::min(longest, kFrameLengthMs);
  return ms < longest ? static_cast<uint32_t>(ms) : longest;
}

void CloseFullscreenMovie() {
  CMoviePlayer* p = g_FullscreenMovie;
  // Cleared before the player is destroyed, so that nothing called meanwhile finds one that is
  // half released.
  g_FullscreenMovie = nullptr;
  DestroyPlayer(p);
}

int MovieRenderCallback(DisplayTexture* texture, int width, int height, float u, float v) {
  // Without a device the answer is 1 and nothing is drawn; the other paths return 0.
  if (!g_D3DDevice) return 1;
  if (!texture) return 0;
  // The copy opens and closes its own scene, so presenting is all that both ways share.
  if (!CopyCoveringPicture(texture, width, height, u, v)) {
    BeginSceneAndClear();
    DrawCentredQuad(texture, static_cast<float>(width), static_cast<float>(height), u, v);
    EndSceneWithBorders();
  }
  PresentScreen(g_MovieWindow);
  return 0;
}

void DrawFullscreenMovie() {
  CMoviePlayer* p = g_FullscreenMovie;
  if (!p || !p->clips[0] || !g_D3DDevice || !Lib().referenceTexture) return;
  DisplayTexture* texture = Lib().referenceTexture(p->clips[0]);
  if (!texture) return;
  // Draws the quad alone, without clearing or presenting, so the caller must have a scene open.
  DrawCentredQuad(texture, p->info.width, p->info.height, p->info.uExtent, p->info.vExtent);
}

// --- every player ------------------------------------------------------------

void SetMovieVolume(CMoviePlayer* player, int32_t volume) {
  // Converted once for all players. A null player means every one, the full-screen movie included.
  const int32_t millibels = VolumeToMillibels(volume);
  auto apply = [millibels](CMoviePlayer* p) {
    p->volume = millibels;
    p->ApplyVolume();
  };
  if (player) {
    apply(player);
    return;
  }
  ForEachPlayer(apply);
  if (g_FullscreenMovie) apply(g_FullscreenMovie);
}

void SetMoviesMuted(int32_t on) {
  auto apply = [on](CMoviePlayer* p) {
    // Kept in the player, so clips added later come out silent too.
    p->muted = on != 0;
    p->ApplyVolume();
  };
  ForEachPlayer(apply);
  if (g_FullscreenMovie) apply(g_FullscreenMovie);
}

// The full-screen movie pauses with the window too, so that it does not run
// on unseen behind a box.
void PauseAllMovies(int32_t on) {
  auto apply = [on](CMoviePlayer* p) {
    // A player that was not started or has been released has no current clip and nothing to pause.
    if (p->current >= 0) p->PauseResume(on != 0);
  };
  ForEachPlayer(apply);
  if (g_FullscreenMovie) apply(g_FullscreenMovie);
}

void PrepareMoviesForDeviceReset() {
  auto apply = [](CMoviePlayer* p) {
    if (p->current >= 0 && p->clips[p->current]) {
      if (Lib().stop) Lib().stop(p->clips[p->current]);
      // The position has to be noted before preRestore touches the clips;
      // RestoreMoviesAfterDeviceReset returns to it.
      p->savedPosition = p->GetPosition();
    }
    // Clips waiting for their turn are prepared as well, not just the current one.
    for (void* clip : p->clips) {
      if (clip && Lib().preRestore) Lib().preRestore(clip);
    }
  };
  ForEachPlayer(apply);
  if (g_FullscreenMovie) apply(g_FullscreenMovie);
}

bool RestoreMoviesAfterDeviceReset() {
  bool ok = true;
  auto apply = [&ok](CMoviePlayer* p) {
    for (void* clip : p->clips) {
      // One failure is remembered but does not end the loop, so the remaining clips and players
      // are still restored.
      if (clip && Lib().restore && !Lib().restore(clip)) ok = false;
    }
    p->ApplyVolume();
    if (p->current >= 0 && p->clips[p->current]) {
      // Volume and position are set again before playing, and a movie that had already ended is
      // not restarted.
      if (Lib().setPosition) Lib().setPosition(p->clips[p->current], p->savedPosition);
      if (p->playing && Lib().play) Lib().play(p->clips[p->current]);
    }
  };
  ForEachPlayer(apply);
  if (g_FullscreenMovie) apply(g_FullscreenMovie);
  return ok;
}
