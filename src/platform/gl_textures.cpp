// Textures, surfaces, copies between them, read-back, and the queue through
// which other threads create, fill and release textures.
#include "platform/gl_textures.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/gl_context.h"
#include "platform/gl_frame_list.h"
#include "platform/gl_internal.h"
#include "platform/gl_issue.h"

namespace platform::gpu {

namespace {

struct QueuedOp {
  enum Kind { kWrite, kRelease };
  Kind kind;
  Texture* texture;
  int x, y, width, height;
  std::vector<uint32_t> pixels;
};

// Queue shared with other threads.
std::mutex g_QueueLock;
std::vector<QueuedOp> g_Queue;
std::atomic<bool> g_QueuePending{false};

void Enqueue(QueuedOp op) {
  std::lock_guard<std::mutex> lock(g_QueueLock);
  g_Queue.push_back(std::move(op));
  g_QueuePending.store(true, std::memory_order_release);
}

// Clips a block written at (x, y) to a width x height target; false when
// nothing is left. Adjusts the source pointer for cut rows and columns.
bool ClipBlock(int targetW, int targetH, int* x, int* y, int* w, int* h, const uint8_t** src, int pitch) {
  if (*x < 0) {
    *src += static_cast<ptrdiff_t>(-*x) * 4;
    *w += *x;
    *x = 0;
  }
  if (*y < 0) {
    *src += static_cast<ptrdiff_t>(-*y) * pitch;
    *h += *y;
    *y = 0;
  }
  *w = std::min(*w, targetW - *x);
  *h = std::min(*h, targetH - *y);
  return *w > 0 && *h > 0;
}

// The storage of a pending texture, filled from `whole` (width x height
// packed pixels) or with zeros; left as GL makes it when the caller is about
// to fill all of it.
bool MakeStorage(Texture* t, const uint32_t* whole, bool filledNext = false, bool inDraw = false) {
  if (!t->pending) return t->id != 0;
  t->pending = false;
  ++t->writes;
  // Inside a draw GL already has every earlier call.
  if (!inDraw) FlushPending();
  NoteContentChange();
  glGenTextures(1, &t->id);
  glActiveTexture(GL_TEXTURE0 + kUploadUnit);
  glBindTexture(GL_TEXTURE_2D, t->id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  std::vector<uint32_t> zeros;
  if (!whole && !filledNext) zeros.assign(static_cast<size_t>(t->width) * t->height, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, kPixelFormat, t->width, t->height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               whole ? whole : (filledNext ? nullptr : zeros.data()));
  g_Dev.textures.insert(t);
  return glGetError() == GL_NO_ERROR;
}

// A whole copy of an opaque texture onto the back buffer at its size is only
// noted: the present shows the texture itself. The copy is made when
// anything else comes to the back buffer or the texture. A whole upload into
// the texture instead hands its storage, the picture, to the back buffer and
// takes the back buffer's, which the upload then fills.
void MakeBackAliasReal() {
  Texture* t = g_Dev.backAlias;
  if (!t) return;
  FillDeferredTexture(t);
  g_Dev.backAlias = nullptr;
  const Texture& back = g_Dev.backTexture;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t->fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, back.fbo);
  glDisable(GL_SCISSOR_TEST);
  SetAlphaWrites(true);
  glBlitFramebuffer(0, 0, back.width, back.height, 0, 0, back.width, back.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  g_Dev.boundDrawFbo = ~0u;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void HandStorageToBackBuffer(Texture* t) {
  ++t->writes;
  ++g_Dev.backTexture.writes;
  std::swap(t->id, g_Dev.backTexture.id);
  std::swap(t->fbo, g_Dev.backTexture.fbo);
  g_Dev.backAlias = nullptr;
}

void WriteGlTexture(Texture* t, int x, int y, const uint32_t* src, int srcPitch, int width, int height) {
  // A picture that went only to the window is needed under a part written
  // over it, and by a back buffer that shows it; a whole write otherwise
  // replaces it.
  if (t->fill) {
    if (x == 0 && y == 0 && width == t->width && height == t->height && t != g_Dev.backAlias) {
      t->fill = nullptr;
    } else {
      FillDeferredTexture(t);
    }
  }
  bool written = false;
  if (t->pending) {
    // A first write of the whole texture is its storage.
    if (x == 0 && y == 0 && width == t->width && height == t->height && srcPitch == width * 4) {
      MakeStorage(t, src);
      written = true;
    } else {
      MakeStorage(t, nullptr);
    }
  }
  if (!t->id) return;
  if (!written) {
    FlushPending();
    if (t == g_Dev.backAlias) {
      if (x == 0 && y == 0 && width == t->width && height == t->height) {
        HandStorageToBackBuffer(t);
      } else {
        MakeBackAliasReal();
      }
    }
    NoteContentChange();
    ++t->writes;
    glActiveTexture(GL_TEXTURE0 + kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, t->id);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, srcPitch / 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, src);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
}

void FreeTextureNow(Texture* t) {
  // Nothing still waiting to be drawn may use the texture once it is gone.
  FlushPending();
  if (t == g_Dev.backAlias) MakeBackAliasReal();
  ForgetShownTexture(t);
  NoteContentChange();
  for (int unit = 0; unit < kTextureStages; ++unit) {
    if (g_Dev.state.texture[unit] == t) {
      g_Dev.state.texture[unit] = nullptr;
      ++g_Dev.state.changes;
    }
    if (t->id && g_Dev.boundNames[unit] == t->id) g_Dev.boundNames[unit] = ~0u;
  }
  if (g_Dev.target && g_Dev.target->texture == t) g_Dev.target = &g_Dev.backBuffer;
  if (t->fbo) {
    if (g_Dev.boundDrawFbo == t->fbo) g_Dev.boundDrawFbo = ~0u;
    glDeleteFramebuffers(1, &t->fbo);
  }
  if (t->id) glDeleteTextures(1, &t->id);
  g_Dev.textures.erase(t);
  if (g_Dev.freedHook) g_Dev.freedHook(t);
  delete t->level;
  delete t;
}

uint32_t* CpuPixels(Surface* s) {
  if (s->cpu.empty()) s->cpu.assign(static_cast<size_t>(s->width) * s->height, 0);
  return s->cpu.data();
}

// What the GPU writes into a texture may not be opaque.
void NoteGpuWrite(Surface* s) {
  if (s->texture) s->texture->opaque = false;
}

bool EnsureFramebuffer(Texture* t) {
  if (t->fbo) return true;
  if (!MakeStorage(t, nullptr)) return false;
  glGenFramebuffers(1, &t->fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
  g_Dev.boundDrawFbo = t->fbo;
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->id, 0);
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// An opaque texture copied whole onto the back buffer of its size: noted
// as the back buffer's picture (MakeBackAliasReal). False for any other copy.
bool NoteWholeCopy(Surface* src, const GpuRect& s, Surface* dest, const GpuRect& d) {
  Texture* t = src->kind == Surface::kLevel ? src->texture : nullptr;
  if (!t || !t->opaque || t->renderTarget || t->pending || dest->kind != Surface::kBackBuffer ||
      t->width != dest->width || t->height != dest->height) {
    return false;
  }
  const GpuRect whole{0, 0, dest->width, dest->height};
  auto same = [](const GpuRect& a, const GpuRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  if (!same(s, whole) || !same(d, whole)) return false;
  // Draws still waiting for the back buffer land before the copy covers them.
  FlushPending();
  if (t != g_Dev.backAlias && !EnsureFramebuffer(t)) return false;
  NoteContentChange();
  ++g_Dev.backSerial;
  g_Dev.backAlias = t;
  return true;
}

}  // namespace

bool EnsureTextureStorage(Texture* t) { return t && MakeStorage(t, nullptr, false, true); }

void ClearAllRenderTargets() {
  FlushPending();
  NoteContentChange();
  glDisable(GL_SCISSOR_TEST);
  SetAlphaWrites(true);
  glClearColor(0, 0, 0, 0);
  for (Texture* t : g_Dev.textures) {
    if (!t->renderTarget || !EnsureFramebuffer(t)) continue;
    t->opaque = false;
    t->fill = nullptr;
    ++t->writes;
    BindDrawFramebuffer(t->fbo, t->width, t->height);
    glClear(GL_COLOR_BUFFER_BIT);
  }
}

void FreeAllTextures() {
  DiscardPending();
  g_Dev.backAlias = nullptr;
  ForgetShownTexture(nullptr);
  NoteContentChange();
  // The owners still hold their handles: only the GL objects go.
  for (Texture* t : g_Dev.textures) {
    if (t->fbo) glDeleteFramebuffers(1, &t->fbo);
    if (t->id) glDeleteTextures(1, &t->id);
    t->fbo = 0;
    t->id = 0;
    t->fill = nullptr;
  }
  g_Dev.textures.clear();
}

GLuint SurfaceFramebuffer(Surface* s) {
  if (s->kind == Surface::kBackBuffer) {
    MakeBackAliasReal();
    return g_Dev.backTexture.fbo;
  }
  if ((s->kind == Surface::kLevel || s->kind == Surface::kOffscreenGpu) && s->texture &&
      EnsureFramebuffer(s->texture)) {
    if (s->texture == g_Dev.backAlias) MakeBackAliasReal();
    FillDeferredTexture(s->texture);
    ++s->texture->writes;  // drawn into, or read: counted either way
    return s->texture->fbo;
  }
  return 0;
}

void DrainQueue() {
  if (!g_QueuePending.load(std::memory_order_acquire) || !IsDrawingThread() || !g_Dev.created) return;
  std::vector<QueuedOp> ops;
  {
    std::lock_guard<std::mutex> lock(g_QueueLock);
    ops.swap(g_Queue);
    g_QueuePending.store(false, std::memory_order_release);
  }
  for (QueuedOp& op : ops) {
    switch (op.kind) {
      case QueuedOp::kWrite:
        WriteGlTexture(op.texture, op.x, op.y, op.pixels.data(), op.width * 4, op.width, op.height);
        break;
      case QueuedOp::kRelease: FreeTextureNow(op.texture); break;
    }
  }
}

Texture* CreateTexture(int width, int height, bool renderTarget) {
  if (!g_Dev.created || width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  Texture* t = new Texture;
  t->width = width;
  t->height = height;
  t->renderTarget = renderTarget;
  t->pending = true;
  return t;
}

void MarkOpaque(Texture* t) {
  if (t) t->opaque = true;
}

void ReleaseTexture(Texture* t) {
  if (!t) return;
  if (!IsDrawingThread()) {
    Enqueue(QueuedOp{QueuedOp::kRelease, t, 0, 0, 0, 0, {}});
    return;
  }
  DrainQueue();
  FreeTextureNow(t);
}

int TextureWidth(const Texture* t) { return t ? t->width : 0; }
int TextureHeight(const Texture* t) { return t ? t->height : 0; }
bool IsRenderTarget(const Texture* t) { return t && t->renderTarget; }

bool WriteTexture(Texture* t, int x, int y, const void* src, int srcPitch, int width, int height) {
  if (!t || !src || srcPitch <= 0) return false;
  const uint8_t* from = static_cast<const uint8_t*>(src);
  if (!ClipBlock(t->width, t->height, &x, &y, &width, &height, &from, srcPitch)) return true;
  if (!IsDrawingThread()) {
    QueuedOp op{QueuedOp::kWrite, t, x, y, width, height, {}};
    op.pixels.resize(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
      std::memcpy(op.pixels.data() + static_cast<size_t>(row) * width, from + static_cast<ptrdiff_t>(row) * srcPitch,
                  static_cast<size_t>(width) * 4);
    }
    Enqueue(std::move(op));
    return true;
  }
  if (!g_Dev.created) return false;
  DrainQueue();
  if (srcPitch % 4 == 0 && (reinterpret_cast<uintptr_t>(from) & 3) == 0) {
    WriteGlTexture(t, x, y, reinterpret_cast<const uint32_t*>(from), srcPitch, width, height);
  } else {
    std::vector<uint32_t> packed(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
      std::memcpy(packed.data() + static_cast<size_t>(row) * width, from + static_cast<ptrdiff_t>(row) * srcPitch,
                  static_cast<size_t>(width) * 4);
    }
    WriteGlTexture(t, x, y, packed.data(), width * 4, width, height);
  }
  return true;
}

void BeginWholeTextureWrite(Texture* t) {
  if (!t || !IsDrawingThread() || !g_Dev.created) return;
  DrainQueue();
  if (t->pending) {
    MakeStorage(t, nullptr, true);
    return;
  }
  if (t != g_Dev.backAlias) {
    t->fill = nullptr;  // its next picture replaces the one only the window had
    return;
  }
  FlushPending();
  // The back buffer keeps the picture it shows, filled first if only the window had it.
  FillDeferredTexture(t);
  HandStorageToBackBuffer(t);
}

void FillDeferredTexture(Texture* t) {
  if (!t || !t->fill) return;
  const TextureFill fill = t->fill;
  void* context = t->fillContext;
  t->fill = nullptr;
  if (!t->id || !IsDrawingThread()) return;
  // Straight into the storage: the pixels are the picture the texture
  // already stands for, so nothing waiting is flushed and nothing counts
  // as changed.
  fill(
      context,
      [](void* c, const uint8_t* pixels, int pitch, int top, int rows) {
        auto* texture = static_cast<Texture*>(c);
        if (!pixels || pitch % 4 != 0 || pitch / 4 < texture->width || top < 0 || rows <= 0 ||
            rows > texture->height - top) {
          return;
        }
        glActiveTexture(GL_TEXTURE0 + kUploadUnit);
        glBindTexture(GL_TEXTURE_2D, texture->id);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, texture->width, rows, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      },
      t);
}

uint32_t* LockTexture(Texture* t, int* pitch) {
  if (!t) return nullptr;
  if (t->shadow.empty()) t->shadow.assign(static_cast<size_t>(t->width) * t->height, 0);
  if (pitch) *pitch = t->width * 4;
  return t->shadow.data();
}

void UnlockTexture(Texture* t) {
  if (t && !t->shadow.empty()) WriteTexture(t, 0, 0, t->shadow.data(), t->width * 4, t->width, t->height);
}

bool UpdateTexture(Texture* src, Texture* dest) {
  if (!src || !dest) return false;
  if (src->shadow.empty()) src->shadow.assign(static_cast<size_t>(src->width) * src->height, 0);
  return WriteTexture(dest, 0, 0, src->shadow.data(), src->width * 4, std::min(src->width, dest->width),
                      std::min(src->height, dest->height));
}

Surface* GetBackBuffer() { return g_Dev.created ? &g_Dev.backBuffer : nullptr; }

Surface* GetSurfaceLevel(Texture* t) {
  if (!t || !g_Dev.created) return nullptr;
  if (!t->level) {
    t->level = new Surface;
    t->level->kind = Surface::kLevel;
    t->level->width = t->width;
    t->level->height = t->height;
    t->level->texture = t;
  }
  return t->level;
}

Surface* CreateOffscreenSurface(int width, int height, bool defaultPool) {
  if (!g_Dev.created || width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  Surface* s = new Surface;
  s->width = width;
  s->height = height;
  if (defaultPool) {
    s->kind = Surface::kOffscreenGpu;
    s->texture = CreateTexture(width, height, true);
    if (!s->texture) {
      delete s;
      return nullptr;
    }
  } else {
    s->kind = Surface::kCpu;
    // The pixels are made when the surface is first locked, filled or read into.
  }
  return s;
}

void ReleaseSurface(Surface* s) {
  if (!s || s->kind == Surface::kBackBuffer || s->kind == Surface::kLevel) return;
  if (s->texture) ReleaseTexture(s->texture);
  delete s;
}

int SurfaceWidth(const Surface* s) { return s ? s->width : 0; }
int SurfaceHeight(const Surface* s) { return s ? s->height : 0; }

uint32_t* LockSurface(Surface* s, int* pitch) {
  if (!s || s->kind != Surface::kCpu) return nullptr;
  if (pitch) *pitch = s->width * 4;
  return CpuPixels(s);
}

bool ColorFill(Surface* s, const GpuRect* rect, uint32_t argb) {
  if (!s || !g_Dev.created) return false;
  GpuRect r = rect ? *rect : GpuRect{0, 0, s->width, s->height};
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, s->width);
  r.bottom = std::min(r.bottom, s->height);
  if (r.right <= r.left || r.bottom <= r.top) return true;
  if (s->kind == Surface::kCpu) {
    for (int y = r.top; y < r.bottom; ++y) {
      std::fill_n(CpuPixels(s) + static_cast<size_t>(y) * s->width + r.left, r.right - r.left, argb);
    }
    return true;
  }
  if (g_Dev.lostState) return true;
  // A fill of a whole new render target is its first content.
  if (s->texture && s->texture->pending && r.left == 0 && r.top == 0 && r.right == s->width && r.bottom == s->height &&
      s->width == s->texture->width && s->height == s->texture->height) {
    MakeStorage(s->texture, nullptr, true);
  }
  GLuint fbo = SurfaceFramebuffer(s);
  if (!fbo) return false;
  FlushPending();
  NoteContentChange();
  NoteGpuWrite(s);
  if (s->kind == Surface::kBackBuffer) ++g_Dev.backSerial;
  BindDrawFramebuffer(fbo, s->width, s->height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
  ClearTo(s, argb);
  glDisable(GL_SCISSOR_TEST);
  return true;
}

bool StretchRect(Surface* src, const GpuRect* srcRect, Surface* dest, const GpuRect* destRect) {
  if (!src || !dest || !g_Dev.created || src->kind == Surface::kCpu || dest->kind == Surface::kCpu) return false;
  if (g_Dev.lostState) return true;
  DrainQueue();
  GpuRect s = srcRect ? *srcRect : GpuRect{0, 0, src->width, src->height};
  GpuRect d = destRect ? *destRect : GpuRect{0, 0, dest->width, dest->height};
  if (NoteWholeCopy(src, s, dest, d)) return true;
  GLuint from = SurfaceFramebuffer(src), to = SurfaceFramebuffer(dest);
  if (!from || !to) return false;
  FlushPending();
  NoteContentChange();
  NoteGpuWrite(dest);
  if (dest->kind == Surface::kBackBuffer) ++g_Dev.backSerial;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glDisable(GL_SCISSOR_TEST);
  SetAlphaWrites(true);
  glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  const bool opaque = src->kind == Surface::kBackBuffer || (src->kind == Surface::kLevel && src->texture->opaque);
  if (dest->kind == Surface::kBackBuffer && !opaque) {
    // The copy brought the source's alpha: the back buffer's goes back to 1.
    const int left = std::min(d.left, d.right), top = std::min(d.top, d.bottom);
    glEnable(GL_SCISSOR_TEST);
    glScissor(left, top, std::max(d.left, d.right) - left, std::max(d.top, d.bottom) - top);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    g_Dev.alphaWrites = -1;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  g_Dev.boundDrawFbo = ~0u;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

bool GetRenderTargetData(Surface* src, Surface* dest) {
  if (!src || !dest || !g_Dev.created || src->kind == Surface::kCpu || dest->kind != Surface::kCpu) return false;
  if (src->width != dest->width || src->height != dest->height) return false;
  DrainQueue();
  GLuint from = SurfaceFramebuffer(src);
  if (!from) return false;
  FlushPending();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glReadPixels(0, 0, src->width, src->height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, CpuPixels(dest));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return glGetError() == GL_NO_ERROR;
}

bool ReadSurfaceRect(Surface* src, const GpuRect& rect, uint32_t* dest, int destPitch) {
  if (!src || !dest || !g_Dev.created || src->kind == Surface::kCpu || destPitch <= 0 || destPitch % 4) return false;
  if (rect.left < 0 || rect.top < 0 || rect.right > src->width || rect.bottom > src->height ||
      rect.right <= rect.left || rect.bottom <= rect.top) {
    return false;
  }
  DrainQueue();
  GLuint from = SurfaceFramebuffer(src);
  if (!from) return false;
  FlushPending();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glPixelStorei(GL_PACK_ROW_LENGTH, destPitch / 4);
  glReadPixels(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, GL_BGRA,
               GL_UNSIGNED_INT_8_8_8_8_REV, dest);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return glGetError() == GL_NO_ERROR;
}

bool SetRenderTarget(Surface* s) {
  if (!s || !g_Dev.created || s->kind == Surface::kCpu) return false;
  if (!SurfaceFramebuffer(s)) return false;
  FlushPending();
  NoteGpuWrite(s);
  g_Dev.target = s;
  BindDrawFramebuffer(SurfaceFramebuffer(s), s->width, s->height);
  return true;
}

Surface* GetRenderTarget() { return g_Dev.created ? g_Dev.target : nullptr; }

}  // namespace platform::gpu
