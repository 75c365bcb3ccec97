// The GL records behind the device's handles and the two records every
// device file reads (the context and the device). Records only: the device
// files' functions are declared in their own headers, above this one. Not
// for use outside src/platform/: it includes the GL header.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/gl_frame_stats.h"
#include "platform/gl_types.h"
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
  bool pending = false;          // no GL storage yet: made when first written, drawn or drawn into
  std::vector<uint32_t> shadow;  // CPU copy for LockTexture
  Surface* level = nullptr;      // level-0 surface, made on first request
  // Every pixel written has alpha 255 (MarkOpaque) and nothing has drawn
  // into it since: a copy onto the back buffer needs no alpha restored.
  bool opaque = false;
  uint64_t writes = 0;  // moves whenever GL may have changed the pixels
  // A picture that went only to the window (ShowRowsOnWindow): fill writes
  // it into the storage when something first needs the pixels.
  TextureFill fill = nullptr;
  void* fillContext = nullptr;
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
  int sizeW = -1, sizeH = -1;  // what uTargetSize holds now
};

// One draw into the back buffer, kept until the frame is known whole.
struct RecordedDraw {
  DeviceState state;
  GLenum mode;
  uint32_t count;
  uint32_t stride;
  size_t offset;  // into DrawList::vertices
  size_t bytes;
};

// The back buffer's draws since its last full clear.
struct DrawList {
  bool fromClear = false;  // starts with a clear of the whole back buffer
  uint32_t clearColor = 0;
  std::vector<RecordedDraw> draws;
  std::vector<uint8_t> vertices;
  bool Empty() const { return !fromClear && draws.empty(); }
  void Reset() {
    fromClear = false;
    draws.clear();
    vertices.clear();
  }
};

// What the back buffer and the window show, so that a frame equal to the
// last one is neither drawn nor presented again.
struct FrameCache {
  DrawList pending;
  DrawList committed;        // the list that drew the back buffer's picture
  bool pendingWhole = true;  // no part of the pending frame reached GL yet
  // While the pending frame repeats the committed one draw for draw, its
  // draws are only counted, not copied.
  bool matching = false;
  size_t matchedDraws = 0, matchedBytes = 0;
  bool committedValid = false;
  uint64_t committedContent = 0;
  uint64_t committedBack = 0;
  uint64_t presentedBack = ~0ull;
  int presentedWidth = -1, presentedHeight = -1;
  FrameStats stats;
};

// The texture-stage operations that decide a draw's colour: the last
// enabled colour and alpha stages and their operation codes, packed in key.
struct StageConfig {
  int colorStage = -1, alphaStage = -1;
  int colorOp[3] = {0, 0, 0};
  int alphaOp[3] = {0, 0, 0};
  uint32_t key = 0;
};
using StagePrograms = std::vector<std::pair<uint32_t, ProgramInfo>>;

struct GlContext {
  SDL_Window* window = nullptr;
  WindowHandle mainWindow = 0;
  void* context = nullptr;  // SDL_GLContext
  bool ownWindow = false;
  std::thread::id thread;
  // The window's drawable size when the driver last learnt it: at the
  // context's start and at each swap.
  int knownWidth = 0, knownHeight = 0;
  // The texture the last present showed as the whole window, one to one
  // (the back buffer a copy of it): its next picture may go straight to
  // the window (ShowRowsOnWindow). rowsOf is the texture whose picture's
  // rows from the top the window's buffer holds since the last swap,
  // rowsDone how many, as it stood at rowsWrites of that storage; a
  // present of all of them copies nothing.
  Texture* shownWhole = nullptr;
  Texture* rowsOf = nullptr;
  uint32_t rowsStorage = 0;
  uint64_t rowsWrites = 0;
  int rowsDone = 0;
  int rowsCopied = 0;  // of those, the rows gathered and copied to it
  // The window messages handled when the window was last found to show the
  // back buffer: its size changes only with a message or a window event
  // (which invalidates the present) since.
  uint64_t messagesAtPresent = ~0ull;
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
  GLuint vertexShader = 0;  // one, shared by every program
  ProgramInfo stageProgram;
  GLint stageColorStage = -1, stageAlphaStage = -1, stageColorOp = -1, stageAlphaOp = -1;
  std::vector<ProgramInfo> shaders;  // index = handle - 1
  StagePrograms stagePrograms;       // by StageConfig::key, made on first use
  DeviceState state{};
  DeviceState applied{};  // what GL was last given
  bool appliedValid = false;
  const ProgramInfo* appliedProgram = nullptr;
  FrameCache frame;
  uint64_t contentSerial = 0;  // moves when any texture or program changes
  uint64_t backSerial = 0;     // moves when GL writes the back buffer
  bool unflushed = false;      // GL has work that no glFlush sent yet
  GLuint boundProgram = 0;
  GLuint boundDrawFbo = ~0u;
  GLuint boundNames[kTextureStages] = {~0u, ~0u, ~0u, ~0u};
  GLuint boundSamplers[kTextureStages] = {~0u, ~0u, ~0u, ~0u};
  int lostState = 0;     // 0 fine, 1 lost (not yet reported), 2 lost and reported
  int alphaWrites = -1;  // the alpha part of GL's colour mask, -1 unknown
  // A texture that the back buffer is a whole copy of, the copy not yet
  // made (see gl_textures.cpp); null when the back buffer holds its own.
  Texture* backAlias = nullptr;
  // The band on its way to the window (ShowRowsOnWindow).
  GLuint bandTexture = 0, bandFbo = 0;
  int bandWidth = 0, bandHeight = 0;
  std::unordered_set<Texture*> textures;
  void (*freedHook)(Texture*) = nullptr;
};

extern GlContext g_Gl;  // defined in gl_context.cpp
extern GlDevice g_Dev;  // defined in gl_device.cpp

// Unit reserved for uploads so that units 0-3 keep what the draws bound.
constexpr int kUploadUnit = 7;

// The internal format of every texture and of the back buffer. Unsized, GL
// stores the pixels in the order they are given (B, G, R, A), which is also
// the window's: uploads, copies and the present move bytes without
// reordering them. The back buffer's alpha is kept at 1 (see
// SetAlphaWrites), so it reads as the alpha-less back buffer it stands for.
constexpr GLint kPixelFormat = GL_RGBA;

}  // namespace platform::gpu
