// The device: back buffer, vertex stream, samplers, render states and draws.
#include "platform/gl_device.h"

#include <algorithm>
#include <cstring>

#include "platform/gl_context.h"
#include "platform/gl_frame_list.h"
#include "platform/gl_internal.h"
#include "platform/gl_issue.h"
#include "platform/gl_programs.h"
#include "platform/gl_textures.h"
#include "platform/window.h"

namespace platform::gpu {

GlDevice g_Dev;

namespace {

// The vertex stream takes draws of up to kStreamBytes. Its storage starts
// smaller and grows when a draw needs more: the driver clears a buffer when
// it makes one, and most scenes never fill even the first size.
constexpr size_t kStreamBytes = 1u << 20;
constexpr size_t kFirstStreamBytes = 128u << 10;
// Size of the vertex buffer's present storage. IssueDraw doubles it on demand up to kStreamBytes,
// and CreateDevice sets it back because a new buffer starts at the first size.
size_t g_StreamCapacity = kFirstStreamBytes;

GLenum GlBlend(uint8_t b) {
  switch (b) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
  }
}

// The result indexes both g_Dev.vao and the stride table in DrawPrimitiveUP, so the three must
// keep one order. A format that is neither of the two named, such as the 0 of a reset record,
// takes layout 0 with one texture pair.
int LayoutIndex(uint32_t fvf) {
  if (fvf == kFvfTwoTextures) return 1;
  if (fvf == kFvfFourTextures) return 2;
  return 0;
}

// Fills one vertex array: four floats at byte 0, the colour at 16, and texture pairs of 8 bytes
// each from 24 on; bytes 20 to 23 are skipped. The strides follow from this: 24 + 8 * pairs gives
// 32, 40 and 56 for 1, 2 and 4 pairs. The buffer has to be bound before the pointers are set,
// because GL stores the bound buffer with each pointer.
void SetupLayout(GLuint vao, int pairs, GLsizei stride) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, g_Dev.vbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  // ARGB in memory is B, G, R, A: GL_BGRA reads it as (r, g, b, a).
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));
  for (int i = 0; i < 4; ++i) {
    if (i < pairs) {
      glEnableVertexAttribArray(2 + i);
      glVertexAttribPointer(2 + i, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24 + 8 * i));
    } else {
      glDisableVertexAttribArray(2 + i);
    }
  }
}

uint8_t StageArgCode(uint8_t arg) { return arg == kArgTexture ? 1 : 0; }

uint8_t StageOpCode(uint8_t op) {
  if (op == kOpSelectArg1) return 0;
  if (op == kOpSelectArg2) return 1;
  return 2;
}

// Boils the stage records down to what selects a program. The colour stage is the last of the
// unbroken run of enabled stages from 0, so a disabled stage hides those after it. The alpha run
// is found the same way but cannot go past the colour stage.
StageConfig StageConfigOf(const DeviceState& s) {
  StageConfig c;
  for (int k = 0; k < kTextureStages && s.stage[k].colorOp != kOpDisable; ++k) c.colorStage = k;
  for (int k = 0; k <= c.colorStage && s.stage[k].alphaOp != kOpDisable; ++k) c.alphaStage = k;
  if (c.colorStage >= 0) {
    const StageOps& o = s.stage[c.colorStage];
    c.colorOp[0] = StageOpCode(o.colorOp);
    c.colorOp[1] = StageArgCode(o.colorArg1);
    c.colorOp[2] = StageArgCode(o.colorArg2);
  }
  if (c.alphaStage >= 0) {
    const StageOps& o = s.stage[c.alphaStage];
    c.alphaOp[0] = StageOpCode(o.alphaOp);
    c.alphaOp[1] = StageArgCode(o.alphaArg1);
    c.alphaOp[2] = StageArgCode(o.alphaArg2);
  }
  // Packs the fields side by side: three bits for each stage number plus one, two for each
  // operation, one for each argument. The reset record (stage 0 modulating texture with diffuse,
  // alpha from the texture) gives 1 + 8 + 128 + 256 + 4096 = 4489.
  c.key = static_cast<uint32_t>(c.colorStage + 1) | static_cast<uint32_t>(c.alphaStage + 1) << 3 |
          static_cast<uint32_t>(c.colorOp[0]) << 6 | static_cast<uint32_t>(c.colorOp[1]) << 8 |
          static_cast<uint32_t>(c.colorOp[2]) << 9 | static_cast<uint32_t>(c.alphaOp[0]) << 10 |
          static_cast<uint32_t>(c.alphaOp[1]) << 12 | static_cast<uint32_t>(c.alphaOp[2]) << 13;
  return c;
}

void ApplyStageUniforms(const StageConfig& c) {
  glUniform1i(g_Dev.stageColorStage, c.colorStage);
  glUniform1i(g_Dev.stageAlphaStage, c.alphaStage);
  if (c.colorStage >= 0) glUniform3i(g_Dev.stageColorOp, c.colorOp[0], c.colorOp[1], c.colorOp[2]);
  if (c.alphaStage >= 0) glUniform3i(g_Dev.stageAlphaOp, c.alphaOp[0], c.alphaOp[1], c.alphaOp[2]);
}

// The pixel shader in use, else the program of the stage configuration
// (the generic one, set up by uniforms, when that cannot be had).
const ProgramInfo* ProgramFor(const DeviceState& s) {
  // Shader numbers count from 1, so 0 means none. A number past the list, or one whose program is
  // missing, falls through to the stage configuration.
  uint32_t shader = s.pixelShader;
  if (shader && shader <= g_Dev.shaders.size() && g_Dev.shaders[shader - 1].program) {
    return &g_Dev.shaders[shader - 1];
  }
  const StageConfig config = StageConfigOf(s);
  if (const ProgramInfo* own = StageProgramFor(config)) return own;
  // glUniform calls write to the program in use, so the generic program must be current before its
  // uniforms are set. Recording it in boundProgram spares ApplyState a second glUseProgram.
  if (g_Dev.boundProgram != g_Dev.stageProgram.program) {
    glUseProgram(g_Dev.stageProgram.program);
    g_Dev.boundProgram = g_Dev.stageProgram.program;
  }
  ApplyStageUniforms(config);
  return &g_Dev.stageProgram;
}

int SamplerIndex(const SamplerStates& s) {
  // The bits are those from which CreateDevice builds its eight samplers, and the two must change
  // together. The reset record, with point filters and wrapping, gives 1 + 2 + 4 = 7.
  return (s.magFilter == kFilterPoint ? 1 : 0) | (s.minFilter == kFilterPoint ? 2 : 0) |
         (s.addressU == kAddressWrap ? 4 : 0);
}

// Everything of the record that GL keeps apart from the bound textures.
bool SameFixedState(const DeviceState& a, const DeviceState& b) {
  // Sampler settings and the change counter are left out as well: ApplyState checks samplers unit
  // by unit, and the counter has no counterpart in GL. The vertex format counts because it selects
  // the vertex array.
  return a.srcBlend == b.srcBlend && a.destBlend == b.destBlend && a.alphaBlend == b.alphaBlend &&
         a.antialiasedLines == b.antialiasedLines && a.pixelShader == b.pixelShader && a.fvf == b.fvf &&
         std::memcmp(a.stage, b.stage, sizeof a.stage) == 0;
}

// Maps a state record onto GL just before a draw.
void ApplyState(const DeviceState& s, const Surface* target) {
  // While the fixed state is unchanged, the program found last time is reused without a lookup.
  // That holds for the generic program too, since its uniforms come from the stage records that
  // SameFixedState compares.
  const bool fixedChanged = !g_Dev.appliedValid || !SameFixedState(s, g_Dev.applied);
  const ProgramInfo* program = fixedChanged ? ProgramFor(s) : g_Dev.appliedProgram;
  if (fixedChanged) {
    if (s.alphaBlend)
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GlBlend(s.srcBlend), GlBlend(s.destBlend));
    if (s.antialiasedLines)
      glEnable(GL_LINE_SMOOTH);
    else
      glDisable(GL_LINE_SMOOTH);
    if (g_Dev.boundProgram != program->program) {
      glUseProgram(program->program);
      g_Dev.boundProgram = program->program;
    }
    glBindVertexArray(g_Dev.vao[LayoutIndex(s.fvf)]);
    g_Dev.applied = s;
    g_Dev.appliedProgram = program;
    g_Dev.appliedValid = true;
  }
  ProgramInfo* p = const_cast<ProgramInfo*>(program);
  // The target size is remembered in each program because GL keeps uniform values per program; the
  // const is cast away to update that memory. The program must already be in use here, as
  // glUniform2f acts on the current one.
  if (p->sizeW != target->width || p->sizeH != target->height) {
    glUniform2f(p->targetSize, static_cast<float>(target->width), static_cast<float>(target->height));
    p->sizeW = target->width;
    p->sizeH = target->height;
  }
  for (int unit = 0; unit < kTextureStages; ++unit) {
    Texture* t = s.texture[unit];
    // A texture never written draws as the zeros it was made with.
    if (t && t->pending) EnsureTextureStorage(t);
    // Storage and contents are settled before the id is read, so that the unit is bound to the
    // texture the draw will sample.
    if (t && t->fill) FillDeferredTexture(t);
    // An empty stage samples a single opaque white texel, so modulating with it leaves the other
    // argument unchanged.
    GLuint name = (t && t->id) ? t->id : g_Dev.white;
    if (g_Dev.boundNames[unit] != name) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D, name);
      g_Dev.boundNames[unit] = name;
    }
    GLuint sampler = g_Dev.samplers[SamplerIndex(s.sampler[unit])];
    if (g_Dev.boundSamplers[unit] != sampler) {
      glBindSampler(unit, sampler);
      g_Dev.boundSamplers[unit] = sampler;
    }
  }
}

// Counts calls to the setters, not real differences: storing the same value again raises the
// number too.
void Touch() { ++g_Dev.state.changes; }

bool ValidStage(int stage) { return stage >= 0 && stage < kTextureStages; }

void ResetStateRecord() {
  DeviceState& s = g_Dev.state;
  // The counter is carried across the reset and raised by one, so a count taken earlier does not
  // match the new record.
  uint64_t changes = s.changes;
  s = DeviceState{};
  s.srcBlend = kBlendOne;
  s.destBlend = kBlendZero;
  s.fvf = 0;
  for (int k = 0; k < kTextureStages; ++k) {
    s.stage[k] = StageOps{kOpDisable, kArgTexture, kArgDiffuse, kOpDisable, kArgTexture, kArgDiffuse};
  }
  s.stage[0].colorOp = kOpModulate;
  s.stage[0].alphaOp = kOpSelectArg1;
  for (SamplerStates& sm : s.sampler) sm = SamplerStates{kFilterPoint, kFilterPoint, kAddressWrap, kAddressWrap};
  s.changes = changes + 1;
}

}  // namespace

// The cached name saves repeated binds, so code that binds a draw framebuffer directly has to
// update boundDrawFbo or set it to ~0u, as Present does. The viewport is set on each call because
// the same framebuffer may get storage of a new size.
void BindDrawFramebuffer(GLuint fbo, int width, int height) {
  if (g_Dev.boundDrawFbo != fbo) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    g_Dev.boundDrawFbo = fbo;
  }
  glViewport(0, 0, width, height);
}

void SetAlphaWrites(bool on) {
  // CreateDevice sets the cached value to -1, which equals neither 0 nor 1, so the first call
  // always reaches GL.
  if (g_Dev.alphaWrites == static_cast<int>(on)) return;
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, on ? GL_TRUE : GL_FALSE);
  g_Dev.alphaWrites = on;
}

// Serves both creation and reset: texture and framebuffer names are made once and kept, while the
// storage is replaced. It also makes the back buffer the current target and leaves it cleared to
// opaque black.
static bool AllocateBackBuffer(int width, int height) {
  Texture& t = g_Dev.backTexture;
  if (!t.id) glGenTextures(1, &t.id);
  // The binding made here is not entered in boundNames, so kUploadUnit has to lie outside the
  // units that ApplyState manages.
  glActiveTexture(GL_TEXTURE0 + kUploadUnit);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Alpha 1 from this clear on: destination alpha reads as 1, as in a back
  // buffer without alpha, and the window is given opaque pixels.
  glTexImage2D(GL_TEXTURE_2D, 0, kPixelFormat, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  t.width = width;
  t.height = height;
  t.renderTarget = true;
  if (!t.fbo) glGenFramebuffers(1, &t.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.id, 0);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  g_Dev.boundDrawFbo = t.fbo;
  glViewport(0, 0, width, height);
  // glClear obeys the colour mask, so alpha writes must be on or the clear would not store its
  // alpha of 1.
  SetAlphaWrites(true);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  g_Dev.backBuffer.kind = Surface::kBackBuffer;
  g_Dev.backBuffer.width = width;
  g_Dev.backBuffer.height = height;
  g_Dev.backBuffer.texture = &t;
  g_Dev.target = &g_Dev.backBuffer;
  if (!g_Gl.ownWindow) SetBackBufferSize(width, height);  // the window maps the mouse into it
  return ok;
}

// Builds the single device on the current context; null when there is no context, a device already
// exists, or a dimension is not positive. Errors are gathered in ok and in GL's own error flag and
// judged once at the end.
GlDevice* CreateDevice(int width, int height) {
  if (!g_Gl.context || g_Dev.created || width <= 0 || height <= 0) return nullptr;
  g_Dev.created = true;  // lets the builders below run; undone on failure
  g_Dev.alphaWrites = -1;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DITHER);  // dithering would make pixels unrepeatable
  glDisable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_SCISSOR_TEST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  bool ok = AllocateBackBuffer(width, height);
  glGenBuffers(1, &g_Dev.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, g_Dev.vbo);
  g_StreamCapacity = kFirstStreamBytes;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g_StreamCapacity), nullptr, GL_STREAM_DRAW);
  g_Dev.vboOffset = 0;
  glGenVertexArrays(3, g_Dev.vao);
  SetupLayout(g_Dev.vao[0], 1, 32);
  SetupLayout(g_Dev.vao[1], 2, 40);
  SetupLayout(g_Dev.vao[2], 4, 56);
  glGenSamplers(8, g_Dev.samplers);
  // One sampler for each value of SamplerIndex. Number 5, for example, has bits 1 and 4: nearest
  // when magnified, linear when minified, repeating on both axes.
  for (int i = 0; i < 8; ++i) {
    GLuint s = g_Dev.samplers[i];
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, (i & 1) ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, (i & 2) ? GL_NEAREST : GL_LINEAR);
    GLint wrap = (i & 4) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap);
  }
  const uint32_t white = 0xFFFFFFFFu;
  glGenTextures(1, &g_Dev.white);
  glActiveTexture(GL_TEXTURE0 + kUploadUnit);
  glBindTexture(GL_TEXTURE_2D, g_Dev.white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &white);
  ok = ok && BuildPrograms();
  for (int u = 0; u < kTextureStages; ++u) {
    // ~0u stands for a binding not known, so the first draw binds a texture and a sampler on each
    // unit.
    g_Dev.boundNames[u] = ~0u;
    g_Dev.boundSamplers[u] = ~0u;
  }
  ResetStateRecord();
  g_Dev.appliedValid = false;
  g_Dev.lostState = 0;
  if (!ok || glGetError() != GL_NO_ERROR) {
    // DestroyDevice returns at once unless created is set, which is why the flag went up before
    // the building began; this call also takes it down again.
    DestroyDevice();
    return nullptr;
  }
  return &g_Dev;
}

// Renews the back buffer and the state record but keeps textures, programs and the vertex buffer.
// If the new storage fails, lostState is left alone, so a lost device stays lost and the reset can
// be tried again.
bool ResetDevice(int width, int height) {
  if (!g_Dev.created || width <= 0 || height <= 0) return false;
  DrainQueue();
  // The new back buffer starts cleared: what was waiting for the old one goes.
  DiscardPending();
  g_Dev.backAlias = nullptr;
  ForgetShownTexture(nullptr);
  ++g_Dev.backSerial;
  NoteContentChange();
  if (!AllocateBackBuffer(width, height)) return false;
  // A lost device loses what render targets held; a plain reset (a change
  // of presentation) keeps them.
  if (g_Dev.lostState) ClearAllRenderTargets();
  ResetStateRecord();
  g_Dev.appliedValid = false;
  g_Dev.lostState = 0;
  return true;
}

// Needs the context still current, so CloseContext calls it before deleting the context. Work
// still queued is drained before the textures it may use are freed. Without a device it does
// nothing, so a second call is harmless.
void DestroyDevice() {
  if (!g_Dev.created) return;
  DrainQueue();
  FreeAllTextures();
  ReleasePrograms();
  glBindVertexArray(0);
  glDeleteVertexArrays(3, g_Dev.vao);
  glDeleteBuffers(1, &g_Dev.vbo);
  glDeleteSamplers(8, g_Dev.samplers);
  glDeleteTextures(1, &g_Dev.white);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (g_Dev.bandFbo) glDeleteFramebuffers(1, &g_Dev.bandFbo);
  if (g_Dev.bandTexture) glDeleteTextures(1, &g_Dev.bandTexture);
  g_Dev.bandFbo = g_Dev.bandTexture = 0;
  g_Dev.bandWidth = g_Dev.bandHeight = 0;
  if (g_Dev.backTexture.fbo) glDeleteFramebuffers(1, &g_Dev.backTexture.fbo);
  if (g_Dev.backTexture.id) glDeleteTextures(1, &g_Dev.backTexture.id);
  void (*hook)(Texture*) = g_Dev.freedHook;
  // The next device's pictures never count as this one's.
  const uint64_t serial = g_Dev.contentSerial + g_Dev.backSerial + 1;
  g_Dev = GlDevice{};
  g_Dev.freedHook = hook;
  g_Dev.contentSerial = serial;
}

bool HasDevice() { return g_Dev.created; }
int BackBufferWidth() { return g_Dev.backBuffer.width; }
int BackBufferHeight() { return g_Dev.backBuffer.height; }

// A loss is reported in two phases: the first call after it answers kErrDeviceLost and moves
// lostState from 1 to 2, and later calls answer kErrDeviceNotReset until ResetDevice succeeds.
int32_t TestCooperativeLevel() {
  if (!g_Dev.created) return kErrDeviceNotReset;
  if (g_Dev.lostState == 1) {
    g_Dev.lostState = 2;
    return kErrDeviceLost;
  }
  return g_Dev.lostState ? kErrDeviceNotReset : kOk;
}

void SimulateDeviceLoss() {
  if (g_Dev.created) g_Dev.lostState = 1;
}

const DeviceState& State() { return g_Dev.state; }

void SetBlendEnable(bool on) {
  g_Dev.state.alphaBlend = on;
  Touch();
}
void SetBlend(uint8_t src, uint8_t dest) {
  SetSrcBlend(src);
  SetDestBlend(dest);
}
void SetSrcBlend(uint8_t src) {
  g_Dev.state.srcBlend = src;
  Touch();
}
void SetDestBlend(uint8_t dest) {
  g_Dev.state.destBlend = dest;
  Touch();
}
void SetAntialiasedLines(bool on) {
  g_Dev.state.antialiasedLines = on;
  Touch();
}
// The number is stored unchecked; ProgramFor decides at draw time whether it names a usable
// program.
void SetPixelShader(uint32_t shader) {
  g_Dev.state.pixelShader = shader;
  Touch();
}
void SetFvf(uint32_t fvf) {
  g_Dev.state.fvf = fvf;
  Touch();
}

void SetStageColor(int stage, uint8_t op, uint8_t arg1, uint8_t arg2) {
  // A stage out of range is ignored and does not count as a change; the other stage setters do the
  // same.
  if (!ValidStage(stage)) return;
  StageOps& s = g_Dev.state.stage[stage];
  s.colorOp = op;
  s.colorArg1 = arg1;
  s.colorArg2 = arg2;
  Touch();
}

void SetStageAlpha(int stage, uint8_t op, uint8_t arg1, uint8_t arg2) {
  if (!ValidStage(stage)) return;
  StageOps& s = g_Dev.state.stage[stage];
  s.alphaOp = op;
  s.alphaArg1 = arg1;
  s.alphaArg2 = arg2;
  Touch();
}

void SetStageColorOp(int stage, uint8_t op) {
  if (!ValidStage(stage)) return;
  g_Dev.state.stage[stage].colorOp = op;
  Touch();
}

void SetStageAlphaOp(int stage, uint8_t op) {
  if (!ValidStage(stage)) return;
  g_Dev.state.stage[stage].alphaOp = op;
  Touch();
}

void SetSamplerFilter(int stage, uint8_t mag, uint8_t min) {
  // Samplers have a range of their own, kSamplerStages, while ApplyState reads just those of the
  // texture stages.
  if (stage < 0 || stage >= kSamplerStages) return;
  g_Dev.state.sampler[stage].magFilter = mag;
  g_Dev.state.sampler[stage].minFilter = min;
  Touch();
}

void SetSamplerAddress(int stage, uint8_t u, uint8_t v) {
  if (stage < 0 || stage >= kSamplerStages) return;
  g_Dev.state.sampler[stage].addressU = u;
  g_Dev.state.sampler[stage].addressV = v;
  Touch();
}

void SetTexture(int stage, Texture* texture) {
  if (!ValidStage(stage)) return;
  // The record keeps a bare pointer that ApplyState later follows, so a texture has to be taken
  // out of its stages before it is freed.
  g_Dev.state.texture[stage] = texture;
  Touch();
}

void SetTextureFreedHook(void (*hook)(Texture*)) { g_Dev.freedHook = hook; }

void BeginScene() { DrainQueue(); }

void EndScene() {
  // This comes before the test because the draws and clears it issues set unflushed themselves.
  FlushPending();
  if (g_Dev.unflushed) glFlush();
  g_Dev.unflushed = false;
}

void IssueClear(Surface* target, uint32_t argb) {
  BindDrawFramebuffer(SurfaceFramebuffer(target), target->width, target->height);
  // glClear is confined by the scissor rectangle, and the whole target is to be cleared.
  glDisable(GL_SCISSOR_TEST);
  ClearTo(target, argb);
  g_Dev.unflushed = true;
}

bool Clear(uint32_t argb) {
  if (!g_Dev.created) return false;
  // A lost device accepts the call and draws nothing, so callers see success; DrawPrimitiveUP does
  // likewise.
  if (g_Dev.lostState) return true;
  Surface* target = g_Dev.target;
  if (target == &g_Dev.backBuffer) {
    RecordClear(argb);
    return true;
  }
  // Recorded back-buffer draws may sample this target's present picture, so they go out before it
  // is cleared.
  FlushPending();
  IssueClear(target, argb);
  NoteContentChange();
  return true;
}

// Clears whatever framebuffer is bound; target merely tells whether alpha is forced to 1, so the
// caller binds first. 0x80FF0000 gives red 1 with alpha 128/255 on a texture, and opaque red on
// the back buffer.
void ClearTo(const Surface* target, uint32_t argb) {
  const bool back = target->kind == Surface::kBackBuffer;
  SetAlphaWrites(true);
  glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
               back ? 1.0f : (argb >> 24) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void IssueDraw(const DeviceState& s, Surface* target, uint32_t mode, uint32_t count, const void* vertices,
               uint32_t stride) {
  BindDrawFramebuffer(SurfaceFramebuffer(target), target->width, target->height);
  // Draws leave the back buffer's alpha at the 1 its clear stored; other targets receive the alpha
  // drawn.
  SetAlphaWrites(target->kind != Surface::kBackBuffer);
  ApplyState(s, target);
  const size_t bytes = static_cast<size_t>(count) * stride;
  glBindBuffer(GL_ARRAY_BUFFER, g_Dev.vbo);
  // glDrawArrays counts its first vertex in whole strides from the buffer's start, so the offset
  // is rounded up to a multiple of the stride. After 96 bytes, a draw with stride 40 starts at
  // 120, which is vertex 3.
  size_t offset = (g_Dev.vboOffset + stride - 1) / stride * stride;
  if (offset + bytes > g_StreamCapacity) {
    // Doubles until the draw fits: 200000 bytes take 128 KB to 256 KB. The loop stops at
    // kStreamBytes, so larger draws must be refused beforehand, as DrawPrimitiveUP does. If the
    // draw fits the present size, the loop is skipped and storage of that size is simply renewed.
    while (g_StreamCapacity < bytes && g_StreamCapacity < kStreamBytes) {
      g_StreamCapacity = std::min(g_StreamCapacity * 2, kStreamBytes);
    }
    // Orphans the old storage.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g_StreamCapacity), nullptr, GL_STREAM_DRAW);
    offset = 0;
  }
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), vertices);
  glDrawArrays(mode, static_cast<GLint>(offset / stride), static_cast<GLsizei>(count));
  g_Dev.vboOffset = offset + bytes;
  g_Dev.unflushed = true;
}

bool DrawPrimitiveUP(int type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
  if (!g_Dev.created || !vertices || primitiveCount == 0) return false;
  if (g_Dev.lostState) return true;
  GLenum mode;
  size_t count;
  switch (type) {
    case kTriangleStrip:
      mode = GL_TRIANGLE_STRIP;
      // Two primitives need 4 vertices as a strip, 6 as a triangle list and 4 as lines.
      count = primitiveCount + 2u;
      break;
    case kTriangleList:
      mode = GL_TRIANGLES;
      count = primitiveCount * 3u;
      break;
    case kLineList:
      mode = GL_LINES;
      count = primitiveCount * 2u;
      break;
    default: return false;
  }
  static const uint32_t kStrides[3] = {32, 40, 56};
  // Strides are fixed in the vertex arrays, so data laid out otherwise would be misread; the
  // format must be set before the draw.
  if (stride != kStrides[LayoutIndex(g_Dev.state.fvf)]) return false;
  // At 32 bytes a vertex the limit is 32768 vertices in one draw.
  if (count * stride > kStreamBytes) return false;
  DrainQueue();
  Surface* target = g_Dev.target;
  if (target == &g_Dev.backBuffer) {
    RecordDraw(mode, static_cast<uint32_t>(count), vertices, stride);
    return true;
  }
  // Keeps the order of drawing: what was recorded for the back buffer is issued before this
  // target's contents change.
  FlushPending();
  IssueDraw(g_Dev.state, target, mode, static_cast<uint32_t>(count), vertices, stride);
  NoteContentChange();
  return true;
}

}  // namespace platform::gpu
