// The GL records behind the device's handles, shared by the device files
// (gl_context, gl_device, gl_textures, gl_programs). Not for use outside
// src/platform/: it includes the GL header.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "platform/gl_device.h"
#include "platform/window.h"

struct SDL_Window;

namespace platform::gpu {

// The device headers name GL objects as uint32_t so that they stay free of
// the GL header.
static_assert(std::is_same_v<GLuint, uint32_t>);

struct Texture {
  GLuint id = 0;
  GLuint fbo = 0;
  int width = 0;
  int height = 0;
  bool renderTarget = false;
  std::vector<uint32_t> shadow;  // CPU copy for LockTexture
  Surface* level = nullptr;      // level-0 surface, made on first request
};

struct Surface {
  enum Kind { kBackBuffer, kLevel, kOffscreenGpu, kCpu };
  Kind kind = kCpu;
  int width = 0;
  int height = 0;
  Texture* texture = nullptr;  // kLevel and kOffscreenGpu
  std::vector<uint32_t> cpu;   // kCpu
};

struct ProgramInfo {
  GLuint program = 0;
  GLint targetSize = -1;
};

struct GlContext {
  SDL_Window* window = nullptr;
  WindowHandle mainWindow = 0;
  void* context = nullptr;  // SDL_GLContext
  bool ownWindow = false;
  std::thread::id thread;
};

struct GlDevice {
  bool created = false;
  Texture backTexture;
  Surface backBuffer;
  Surface* target = nullptr;
  GLuint vao[3] = {0, 0, 0};
  GLuint vbo = 0;
  size_t vboOffset = 0;
  GLuint samplers[8] = {};
  GLuint white = 0;
  ProgramInfo stageProgram;
  GLint stageColorStage = -1, stageAlphaStage = -1, stageColorOp = -1, stageAlphaOp = -1;
  std::vector<ProgramInfo> shaders;  // index = handle - 1
  DeviceState state{};
  uint64_t appliedChanges = ~0ull;
  GLuint boundProgram = 0;
  GLuint boundDrawFbo = ~0u;
  GLuint boundNames[kTextureStages] = {~0u, ~0u, ~0u, ~0u};
  GLuint boundSamplers[kTextureStages] = {~0u, ~0u, ~0u, ~0u};
  int lostState = 0;  // 0 fine, 1 lost (not yet reported), 2 lost and reported
  std::unordered_set<Texture*> textures;
  void (*freedHook)(Texture*) = nullptr;
};

// Unit reserved for uploads so that units 0-3 keep what the draws bound.
constexpr int kUploadUnit = 7;

}  // namespace platform::gpu
