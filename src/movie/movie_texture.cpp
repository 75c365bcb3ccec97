#include "movie/movie_texture.h"

#include <new>
#include <string>

#include "base/game_files.h"
#include "platform/gl_context.h"
#include "platform/gl_textures.h"
#include "platform/movie_decoder.h"

namespace {

struct BuiltInClip {
  GameFile* file = nullptr;
  platform::MovieDecoder* decoder = nullptr;
  DisplayTexture* texture = nullptr;
  uint64_t serial = 0;
  uint64_t renderedSerial = 0;  // the picture the render function last drew
  bool drawnNext = false;       // the picture being taken goes to the render function at once
  MovieRenderFunction render = nullptr;
  platform::MovieStreamInfo info;
};

BuiltInClip* Clip(void* clip) { return static_cast<BuiltInClip*>(clip); }

int ReadFromGameFile(void* context, uint8_t* buffer, int n) {
  auto* file = static_cast<GameFile*>(context);
  if (n <= 0) return 0;
  ReadGameFileBytes(file, buffer, 0, static_cast<uint32_t>(n));
  return static_cast<int>(file->bytesRead);
}

int SeekInGameFile(void* context, int64_t offset) {
  auto* file = static_cast<GameFile*>(context);
  if (offset < 0 || offset > file->size) return 0;
  SeekGameFile(file, static_cast<uint32_t>(offset));
  return file->position == offset ? 1 : 0;
}

void CloseGameFileInput(void* context) { CloseGameFile(static_cast<GameFile*>(context)); }

// The name stderr gives a clip: its path with "/" between folders.
std::string PrintedName(const char* name) {
  std::string printed = name ? name : "";
  for (char& c : printed) {
    if (c == '\\') c = '/';
  }
  return printed;
}

void* OpenClip(GameFile* file, const std::string& name) {
  if (!file) return nullptr;
  SeekGameFile(file, 0);
  platform::MovieInput input;
  input.context = file;
  input.read = &ReadFromGameFile;
  input.seek = &SeekInGameFile;
  input.size = file->size;
  input.close = &CloseGameFileInput;
  input.name = name.c_str();
  platform::MovieDecoder* decoder = platform::OpenMovieDecoder(input);  // closes the file on failure
  if (!decoder) return nullptr;
  auto* clip = new (std::nothrow) BuiltInClip();
  if (!clip) {
    platform::CloseMovieDecoder(decoder);
    return nullptr;
  }
  clip->file = file;
  clip->decoder = decoder;
  clip->info = platform::GetMovieStreamInfo(decoder);
  return clip;
}

// The picture only the window was given, written into the texture when it is needed.
void FillTexture(void* context, platform::gpu::TextureRowSink sink, void* sinkContext) {
  platform::DeliverShownMovieFrame(Clip(context)->decoder, sink, sinkContext);
}

void UploadBand(void* context, const uint8_t* pixels, int pitch, int top, int rows) {
  BuiltInClip* c = Clip(context);
  // A picture the render function shows next as the whole window goes
  // straight there: the texture is written only if something reads it.
  if (c->drawnNext && platform::gpu::ShowRowsOnWindow(c->texture, pixels, pitch, top, rows, &FillTexture, c)) return;
  if (top == 0) platform::gpu::BeginWholeTextureWrite(c->texture);
  platform::gpu::WriteTexture(c->texture, 0, top, pixels, pitch, c->info.width, rows);
}

// Uploads the due picture; true when a new one arrived. drawnNext: the
// render function is given it next.
bool Refresh(BuiltInClip* c, bool drawnNext) {
  if (!g_D3DDevice) return false;
  if (!c->texture) {
    c->texture = platform::gpu::CreateTexture(c->info.width, c->info.height, false);
    if (!c->texture) return false;
    // Opaque pictures copied onto the back buffer keep its alpha at 1.
    if (c->info.opaque) platform::gpu::MarkOpaque(c->texture);
  }
  c->drawnNext = drawnNext;
  const bool taken = platform::TakeDueMovieFrame(c->decoder, &c->serial, &UploadBand, c);
  c->drawnNext = false;
  return taken;
}

}  // namespace

void* MovieTexture_Create(const char* path, int /*flag*/) {
  return OpenClip(OpenGameFileAt(path, nullptr), PrintedName(path));
}

// The library is not told the entry's name: stderr names the archive and where the entry starts.
void* MovieTexture_CreateByHandle(const char* archiveName, GameFile* file, uint32_t baseOffset, int /*flag*/) {
  return OpenClip(file, PrintedName(archiveName) + " entry at byte " + std::to_string(baseOffset));
}

DisplayTexture* MovieTexture_ReferenceTexture(void* clip) {
  BuiltInClip* c = Clip(clip);
  if (!c) return nullptr;
  Refresh(c, false);
  return c->serial ? c->texture : nullptr;
}

void MovieTexture_GetInfo(void* clip, MOVIECREATEINFO* info) {
  BuiltInClip* c = Clip(clip);
  if (!c || !info) return;
  c->info = platform::GetMovieStreamInfo(c->decoder);
  info->width = static_cast<float>(c->info.width);
  info->height = static_cast<float>(c->info.height);
  info->uExtent = 1.0f;
  info->vExtent = 1.0f;
  info->endTime = c->info.duration;
}

void MovieTexture_Play(void* clip) {
  if (BuiltInClip* c = Clip(clip)) platform::PlayMovieDecoder(c->decoder);
}

void MovieTexture_Stop(void* clip) {
  if (BuiltInClip* c = Clip(clip)) platform::StopMovieDecoder(c->decoder);
}

double MovieTexture_GetPosition(void* clip) {
  BuiltInClip* c = Clip(clip);
  if (!c) return 0;
  double position = platform::GetMovieDecoderPosition(c->decoder);
  // A clip whose data ended before its header's length is over: its position
  // stands at the length it reported, so the player sees the end now.
  if (platform::HasMovieDecoderPlayedOut(c->decoder) && position < c->info.duration) position = c->info.duration;
  // A picture taken without drawing (the texture asked for first) is drawn now.
  Refresh(c, c->render != nullptr);
  if (c->render && c->serial != c->renderedSerial) {
    c->renderedSerial = c->serial;
    c->render(c->texture, c->info.width, c->info.height, 1.0f, 1.0f);
  }
  return position;
}

void MovieTexture_SetPosition(void* clip, double seconds) {
  if (BuiltInClip* c = Clip(clip)) platform::SeekMovieDecoder(c->decoder, seconds);
}

void MovieTexture_SetVolume(void* clip, int32_t millibels) {
  if (BuiltInClip* c = Clip(clip)) platform::SetMovieDecoderVolume(c->decoder, millibels);
}

void MovieTexture_SetRenderFunction(void* clip, MovieRenderFunction function) {
  if (BuiltInClip* c = Clip(clip)) c->render = function;
}

// Textures keep their handles over a reset; the next picture fills them again.
void MovieTexture_PreRestore(void*) {}

bool MovieTexture_Restore(void* clip) {
  if (BuiltInClip* c = Clip(clip)) c->serial = c->renderedSerial = 0;
  return true;
}

void MovieTexture_Destroy(void* clip) {
  BuiltInClip* c = Clip(clip);
  if (!c) return;
  // What the back buffer shows of the last picture outlives the decoder.
  if (c->texture) platform::gpu::FillDeferredTexture(c->texture);
  platform::CloseMovieDecoder(c->decoder);  // closes the file
  if (c->texture) platform::gpu::ReleaseTexture(c->texture);
  delete c;
}

void MovieTexture_Pause(void* clip) { MovieTexture_Stop(clip); }
void MovieTexture_SetSpeed(void*, double) {}
bool MovieTexture_IsPlaying(void* clip) {
  BuiltInClip* c = Clip(clip);
  return c && platform::IsMovieDecoderPlaying(c->decoder);
}

double MovieTexture_SecondsToNextPicture(void* clip) {
  BuiltInClip* c = Clip(clip);
  return c ? platform::SecondsToNextMovieFrame(c->decoder) : -1;
}

bool MovieTexture_IsOpaque(void* clip) {
  BuiltInClip* c = Clip(clip);
  return c && platform::GetMovieStreamInfo(c->decoder).opaque;
}

const MovieTextureExports& BuiltInMovieTextureExports() {
  static const MovieTextureExports exports = {
      &MovieTexture_Create,
      &MovieTexture_CreateByHandle,
      &MovieTexture_ReferenceTexture,
      &MovieTexture_GetInfo,
      &MovieTexture_Play,
      &MovieTexture_Stop,
      &MovieTexture_GetPosition,
      &MovieTexture_SetPosition,
      &MovieTexture_SetVolume,
      &MovieTexture_SetRenderFunction,
      &MovieTexture_PreRestore,
      &MovieTexture_Restore,
      &MovieTexture_Destroy,
      &MovieTexture_Pause,
      &MovieTexture_SetSpeed,
      &MovieTexture_IsPlaying,
      &MovieTexture_SecondsToNextPicture,
      &MovieTexture_IsOpaque,
  };
  return exports;
}
