#include "platform/picture_buffers.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#include "platform/media_library.h"

namespace platform {

namespace {

constexpr size_t kHugePageBytes = 2u << 20;
// Pictures are carved from chunks of at least this much on huge pages;
// past kMaxChunks the library's own buffers take over.
constexpr size_t kChunkBytes = 8u << 20;
constexpr int kMaxChunks = 16;
// Where each plane starts, and what the library's readers may read past a
// plane's end (as its own allocator pads them).
constexpr size_t kPlaneAlign = 64;
constexpr size_t kPlanePadding = 16 + kPlaneAlign - 1;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

struct PlaneLayout {
  int linesize[4] = {};
  size_t offset[4] = {};
  size_t bytes[4] = {};
  size_t total = 0;
};

struct Chunk {
  void* allocation = nullptr;
  uint8_t* base = nullptr;  // allocation's first huge page
  size_t bytes = 0;
  size_t used = 0;
};

}  // namespace

struct PictureBuffers {
  std::mutex lock;
  AVBufferPool* pool = nullptr;
  size_t blockBytes = 0;  // every block of the pool, fixed by the first picture
  Chunk chunks[kMaxChunks];
  int chunkCount = 0;
};

namespace {

// The planes of a picture as the library's own allocator lays them out:
// the decoder's aligned size, each line a multiple of the alignment it asks for.
bool LayOut(AVCodecContext* codec, const AVFrame* frame, PlaneLayout* layout) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
  if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)) != 0) {
    return false;
  }
  if (frame->width <= 0 || frame->height <= 0) return false;
  int w = frame->width, h = frame->height;
  int align[AV_NUM_DATA_POINTERS] = {};
  avcodec_align_dimensions2(codec, &w, &h, align);
  bool unaligned = true;
  for (int tries = 0; unaligned && tries < 16; ++tries) {
    if (av_image_fill_linesizes(layout->linesize, static_cast<AVPixelFormat>(frame->format), w) < 0) return false;
    w += w & ~(w - 1);  // the next power of two the width is a multiple of
    unaligned = false;
    for (int i = 0; i < 4; ++i) unaligned |= align[i] > 0 && layout->linesize[i] % align[i] != 0;
  }
  if (unaligned) return false;
  ptrdiff_t linesizes[4];
  size_t sizes[4];
  for (int i = 0; i < 4; ++i) linesizes[i] = layout->linesize[i];
  if (av_image_fill_plane_sizes(sizes, static_cast<AVPixelFormat>(frame->format), h, linesizes) < 0) return false;
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    if (sizes[i] == 0) continue;
    layout->offset[i] = at;
    layout->bytes[i] = sizes[i];
    at = RoundUp(at + sizes[i] + kPlanePadding, kPlaneAlign);
  }
  layout->total = at;
  return at > 0;
}

// Memory from the library's allocator (its limits hold for pictures too),
// aligned to a huge page and asked to be on them; null when refused.
uint8_t* AllocateChunk(size_t bytes, void** allocation) {
  *allocation = av_malloc(bytes + kHugePageBytes);
  if (!*allocation) return nullptr;
  auto* aligned = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(*allocation), kHugePageBytes));
#ifdef MADV_HUGEPAGE
  madvise(aligned, bytes, MADV_HUGEPAGE);  // a hint: small pages work the same
#endif
  return aligned;
}

void KeepBlock(void*, uint8_t*) {}  // its chunk goes with the pool

void FreeChunks(void* opaque) {
  auto* b = static_cast<PictureBuffers*>(opaque);
  for (int i = 0; i < b->chunkCount; ++i) av_free(b->chunks[i].allocation);
  delete b;
}

// The pool's allocator, called under the pool's own lock.
AVBufferRef* AllocateBlock(void* opaque, size_t size) {
  auto* b = static_cast<PictureBuffers*>(opaque);
  std::lock_guard<std::mutex> g(b->lock);
  Chunk* chunk = b->chunkCount > 0 ? &b->chunks[b->chunkCount - 1] : nullptr;
  if (!chunk || chunk->bytes - chunk->used < size) {
    if (b->chunkCount == kMaxChunks) return nullptr;
    const size_t bytes = RoundUp(size > kChunkBytes ? size : kChunkBytes, kHugePageBytes);
    void* allocation = nullptr;
    uint8_t* base = AllocateChunk(bytes, &allocation);
    if (!base) return nullptr;
    chunk = &b->chunks[b->chunkCount++];
    chunk->allocation = allocation;
    chunk->base = base;
    chunk->bytes = bytes;
    chunk->used = 0;
  }
  uint8_t* block = chunk->base + chunk->used;
  chunk->used += size;
  return av_buffer_create(block, size, &KeepBlock, nullptr, 0);
}

AVBufferRef* TakeBlock(PictureBuffers* b, size_t bytes) {
  AVBufferPool* pool = nullptr;
  {
    std::lock_guard<std::mutex> g(b->lock);
    if (!b->pool) {
      b->blockBytes = RoundUp(bytes, kPlaneAlign);
      b->pool = av_buffer_pool_init2(b->blockBytes, b, &AllocateBlock, &FreeChunks);
      if (!b->pool) return nullptr;
    }
    if (bytes > b->blockBytes) return nullptr;  // a larger picture than the first
    pool = b->pool;
  }
  return av_buffer_pool_get(pool);
}

int GetPicture(AVCodecContext* codec, AVFrame* frame, int flags) {
  auto* b = static_cast<PictureBuffers*>(codec->opaque);
  PlaneLayout layout;
  if (!b || codec->codec_type != AVMEDIA_TYPE_VIDEO || !codec->codec ||
      (codec->codec->capabilities & AV_CODEC_CAP_DR1) == 0 || !LayOut(codec, frame, &layout)) {
    return avcodec_default_get_buffer2(codec, frame, flags);
  }
  AVBufferRef* block = TakeBlock(b, layout.total);
  if (!block) return avcodec_default_get_buffer2(codec, frame, flags);
  frame->buf[0] = block;
  for (int i = 0; i < 4; ++i) {
    frame->data[i] = layout.bytes[i] ? block->data + layout.offset[i] : nullptr;
    frame->linesize[i] = layout.bytes[i] ? layout.linesize[i] : 0;
  }
  frame->extended_data = frame->data;
  return 0;
}

}  // namespace

PictureBuffers* CreatePictureBuffers() { return new (std::nothrow) PictureBuffers(); }

void UsePictureBuffers(AVCodecContext* codec, PictureBuffers* buffers) {
  if (!codec || !buffers) return;
  codec->opaque = buffers;
  codec->get_buffer2 = &GetPicture;
}

void ReleasePictureBuffers(PictureBuffers* buffers) {
  if (!buffers) return;
  AVBufferPool* pool = nullptr;
  {
    std::lock_guard<std::mutex> g(buffers->lock);
    pool = buffers->pool;
    buffers->pool = nullptr;
  }
  if (!pool) {
    delete buffers;
    return;
  }
  av_buffer_pool_uninit(&pool);  // frees the chunks once the last picture is unreferenced
}

}  // namespace platform
