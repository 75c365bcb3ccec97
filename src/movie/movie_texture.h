// The movie-texture library, built in: clips opened from a loose file or from
// an open game file (an archive entry), decoded by the platform's movie
// decoder, their pictures uploaded into a texture on the window thread. The
// operations keep the library's shape; the player reaches them through the
// table of exports that loading the library fills.
#pragma once

#include <cstdint>

#include "graphics/display_layer.h"

struct GameFile;

struct MOVIECREATEINFO {
  float width;
  float height;
  float uExtent;  // texture coordinates of the picture's right and bottom edge
  float vExtent;
  double endTime;  // seconds
};

// Draws a full-screen movie's new picture: 1 when there is no device, 0 when drawn or without a texture.
using MovieRenderFunction = int (*)(DisplayTexture* texture, int width, int height, float u, float v);

// A clip of the library; opaque to its callers.
using MovieClip = void*;

void* MovieTexture_Create(const char* path, int flag);
// Takes the open file over (it is closed with the clip, or at once when the clip cannot be made). The clip reads
// only the file's own bytes.
void* MovieTexture_CreateByHandle(const char* archiveName, GameFile* file, uint32_t baseOffset, int flag);
// The picture due now, uploaded when it is new; null before the first.
DisplayTexture* MovieTexture_ReferenceTexture(void* clip);
void MovieTexture_GetInfo(void* clip, MOVIECREATEINFO* info);
void MovieTexture_Play(void* clip);
void MovieTexture_Stop(void* clip);
// Also draws a new picture through the render function when one is set (the
// window thread asks for the position every frame of a full-screen movie).
double MovieTexture_GetPosition(void* clip);
void MovieTexture_SetPosition(void* clip, double seconds);
void MovieTexture_SetVolume(void* clip, int32_t millibels);
void MovieTexture_SetRenderFunction(void* clip, MovieRenderFunction function);
void MovieTexture_PreRestore(void* clip);
bool MovieTexture_Restore(void* clip);
void MovieTexture_Destroy(void* clip);
void MovieTexture_Pause(void* clip);
void MovieTexture_SetSpeed(void* clip, double speed);
bool MovieTexture_IsPlaying(void* clip);
// Seconds until the clip's next picture is due (0: due now); negative when
// the decoder has none ready yet. An operation of the built-in library only.
double MovieTexture_SecondsToNextPicture(void* clip);
// True while every picture of the clip has been fully opaque, so showing one
// needs no blending. An operation of the built-in library only.
bool MovieTexture_IsOpaque(void* clip);

// The library's 16 operations as the player calls them, and the built-in
// library's own wait and opacity queries (null in a table without them).
struct MovieTextureExports {
  void* (*create)(const char* path, int flag);
  void* (*createByHandle)(const char* archiveName, GameFile* file, uint32_t baseOffset, int flag);
  DisplayTexture* (*referenceTexture)(void* clip);
  void (*getInfo)(void* clip, MOVIECREATEINFO* info);
  void (*play)(void* clip);
  void (*stop)(void* clip);
  double (*getPosition)(void* clip);
  void (*setPosition)(void* clip, double seconds);
  void (*setVolume)(void* clip, int32_t millibels);
  void (*setRenderFunction)(void* clip, MovieRenderFunction function);
  void (*preRestore)(void* clip);
  bool (*restore)(void* clip);
  void (*destroy)(void* clip);
  void (*pause)(void* clip);
  void (*setSpeed)(void* clip, double speed);
  bool (*isPlaying)(void* clip);
  double (*secondsToNextPicture)(void* clip);
  bool (*isOpaque)(void* clip);
};

// The built-in library's exports.
const MovieTextureExports& BuiltInMovieTextureExports();
