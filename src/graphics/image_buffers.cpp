/*
 * Keeps off-screen pictures made from an image file or from part of an object's image, which can
 * then be copied, blended, written on, pasted back to an object or saved as a thumbnail. The queue
 * functions raise the pending count of the buffers involved and post a job. The functions that do
 * the pixel work, such as CopyImageBufferPixels and DrawTextToImageBuffer, do not wait for that
 * count, while the calls that free, paste or capture into a buffer wait for it to reach zero.
 * Buffers with a non-zero key form a linked list, which has no lock of its own.
 */
#include "graphics/image_buffers.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/base_paths.h"
#include "base/font_data_files.h"
#include "base/glyph_fonts.h"
#include "base/graphic_def.h"
#include "core/byte_io.h"
#include "core/capacities.h"
#include "core/multibyte.h"
#include "graphics/display_pixels.h"
#include "graphics/graphic_def_cache.h"
#include "graphics/graphic_object.h"
#include "graphics/graphic_pool.h"
#include "graphics/image_border.h"
#include "graphics/image_worker.h"
#include "graphics/object_save_block.h"
#include "graphics/pixel_effects.h"
#include "graphics/software_blend.h"
#include "platform/files.h"

ImageBuffer* g_ImageBufferHead = nullptr;
ImageBuffer* g_ImageBufferTail = nullptr;
ImageBufferHooks g_ImageBufferHooks;
// Entry [a][b] is a * b / 256 rounded down, so 255 by 255 gives 254 (65025 >> 8). The entries are
// zero until EnsureMultiplyTable has run.
int32_t g_MultiplyTable[256][256];

namespace {

constexpr char kThumbMagic[4] = {'T', 'H', 'U', 'M'};
// Four fields of four bytes: the magic, a zero, the width and the height. The pixels follow, four
// bytes each.
constexpr uint32_t kThumbHeaderBytes = 16;

// The buffer's pixels as a plain view: the interior of a pooled image (its
// whole size, whatever part the buffer uses), or the raw block.
PixelBuffer ViewOf(const ImageBuffer* b) {
  if (!b || !b->pixels) return PixelBuffer{};
  if (b->kind == kImageBufferPooled && b->image) {
    const GraphicImage* im = b->image;
    // A stride wider than the image means that the block carries a one-pixel border. An image 100
    // pixels wide with stride 102 has its first real pixel at word 1 * 102 + 1 = 103.
    const int border = im->stride > im->width ? 1 : 0;
    return PixelBuffer{b->pixels + static_cast<size_t>(border) * im->stride + border, im->width, im->height,
                       im->stride * 4};
  }
  return PixelBuffer{b->pixels, b->width, b->height, b->width * 4};
}

ConstPixelBuffer ConstView(const ImageBuffer* b) {
  const PixelBuffer v = ViewOf(b);
  return ConstPixelBuffer(v.pixels, v.width, v.height, v.strideBytes);
}

// The stride is in bytes, so the row is found in bytes before x is added in pixels. Nothing is
// checked here; x and y must already lie inside the view.
uint32_t* PixelAt(const PixelBuffer& v, int x, int y) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(v.pixels) + static_cast<size_t>(y) * v.strideBytes) + x;
}

// Appends at the tail, so the list keeps the order of creation and FindImageBuffer returns the
// oldest of several buffers with the same key. A buffer with key 0 stays off the list: it cannot
// be found by key and FreeAllImageBuffers does not reach it, so its holder has to free it.
void Link(ImageBuffer* b) {
  if (b->key == 0) return;
  b->previous = g_ImageBufferTail;
  b->next = nullptr;
  if (g_ImageBufferTail) {
    g_ImageBufferTail->next = b;
  } else {
    g_ImageBufferHead = b;
  }
  g_ImageBufferTail = b;
}

// The key must still be the one Link saw, because key 0 is taken to mean that the buffer was never
// linked. Head and tail change only when the buffer really is that end of the list.
void Unlink(ImageBuffer* b) {
  if (b->key == 0) return;
  if (b->previous) {
    b->previous->next = b->next;
  } else if (g_ImageBufferHead == b) {
    g_ImageBufferHead = b->next;
  }
  if (b->next) {
    b->next->previous = b->previous;
  } else if (g_ImageBufferTail == b) {
    g_ImageBufferTail = b->previous;
  }
  b->previous = b->next = nullptr;
}

// Releases the pixels and the record; the buffer is idle and unlinked.
void Destroy(ImageBuffer* b) {
  // A pooled buffer's pixels belong to its graphic image, so the image is released and the block
  // is not freed here. A raw block belongs to the buffer alone.
  if (b->kind == kImageBufferPooled) {
    if (b->image) ReleaseGraphicImage(b->image);
  } else {
    FreeImagePixels(b->pixels);
  }
  delete b;
}

// Only a dot after the last slash or backslash counts: "a.b/c" has no extension, "a/c.tga" has
// one.
bool HasExtension(const char* name) {
  const char* base = std::strrchr(name, '\\');
  const char* slash = std::strrchr(name, '/');
  if (slash > base) base = slash;
  return std::strchr(base ? base : name, '.') != nullptr;
}

// Buffers load their own unshared copy: jobs write into the pixels, which
// must never show through another user of the same file. Untiled, so the
// worker's loads make no texture.
constexpr uint32_t kBufferLoadFlags = 0;

GraphicImage* LoadNamedBufferImage(const char* name, ImageLoadResult* loaded) {
  if (HasExtension(name)) return LoadGraphicImage(kBufferLoadFlags, name, {}, loaded);
  // The first extension that loads wins. A name that is too long ends the search at once, since
  // all three extensions have the same length and the others would not fit either.
  for (const char* ext : {".epa", ".tga", ".bmp"}) {
    std::string file = std::string(name) + ext;
    if (file.size() >= static_cast<size_t>(kImageNameChars)) return nullptr;
    if (GraphicImage* im = LoadGraphicImage(kBufferLoadFlags, file.c_str(), {}, loaded)) return im;
  }
  return nullptr;
}

// The rectangle of the object's image at (x, y) into width x height pixels
// (row stride dstStride words); parts outside the image are left alone.
void ReadObjectRect(const GraphicObject* object, int x, int y, int width, int height, uint32_t* dst, int dstStride) {
  const GraphicImage* im = object->image;
  // Held over both the checks and the copy, so that no other holder of the pool lock can change
  // the image between them.
  platform::ScopedLock lock(g_GraphicPoolLock);
  if (!im || !im->inUse || !im->pixels || (im->flags & kImageMask)) return;
  const int border = im->stride > im->width ? 1 : 0;
  int dx = 0, dy = 0, sx = x, sy = y, w = width, h = height;
  if (!ClipBlockCopy(width, height, dx, dy, im->width, im->height, sx, sy, w, h)) return;
  for (int row = 0; row < h; ++row) {
    const uint32_t* src = im->pixels + static_cast<size_t>(sy + row + border) * im->stride + sx + border;
    std::memcpy(dst + static_cast<size_t>(dy + row) * dstStride + dx, src, static_cast<size_t>(w) * 4);
  }
}

bool SizeAllowed(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= kMaxImageBufferSide && height <= kMaxImageBufferSide;
}

// Filled by the first glyph drawn (on whichever thread draws it), so that a
// game that draws no text into image buffers never maps its 256 KB.
void EnsureMultiplyTable() {
  static const bool filled = [] {
    // The initialiser of a static local runs once even when several threads arrive together; the
    // others wait until the whole table is filled.
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; ++b) g_MultiplyTable[a][b] = (a * b) >> 8;
    }
    return true;
  }();
  (void)filled;
}

// The copy comes from new[] and has to be released with delete[]. Null when memory is short.
char* CopyText(const char* text) {
  const size_t n = std::strlen(text);
  char* copy = new (std::nothrow) char[n + 1];
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

// Forgets the list without freeing what is on it; releasing the buffers is the work of
// FreeAllImageBuffers.
void InitImageBuffers() { g_ImageBufferHead = g_ImageBufferTail = nullptr; }

void FreeAllImageBuffers() {
  ImageBuffer* b = g_ImageBufferHead;
  while (b) {
    // Read before Destroy, which deletes the record holding the link. The buffers are not unlinked
    // one by one, as both ends of the list are cleared after the loop.
    ImageBuffer* next = b->next;
    WaitImageBufferIdle(b);
    Destroy(b);
    b = next;
  }
  g_ImageBufferHead = g_ImageBufferTail = nullptr;
}

ImageBuffer* FindImageBuffer(int32_t key) {
  for (ImageBuffer* b = g_ImageBufferHead; b; b = b->next) {
    if (b->key == key) return b;
  }
  return nullptr;
}

void FreeImageBuffer(ImageBuffer* buffer) {
  if (!buffer) return;
  // The wait has to come first: a pending job still uses the record, and the lock and condition it
  // signals through are part of that record.
  WaitImageBufferIdle(buffer);
  Unlink(buffer);
  Destroy(buffer);
}

ImageBuffer* CreateImageBufferFromFile(const char* name, int32_t key) {
  if (!name || !name[0]) return nullptr;
  ImageBuffer* b = new (std::nothrow) ImageBuffer;
  if (!b) return nullptr;
  ImageLoadResult loaded;
  GraphicDef def;
  // A name found among the graphic definitions loads the definition's source file and takes over
  // its blend kind, and its rectangle, alpha and position where they are given. Any other name is
  // loaded as a file.
  if (FindGraphicDef(name, &def)) {
    const ImageLoadOptions options{.colourType = def.color, .partCount = def.blendCount, .parts = def.blend};
    b->image = LoadGraphicImage(kBufferLoadFlags, def.src, options, &loaded);
    b->blendKind = def.layer;
    // The rectangle replaces the loaded size: {16, 0, 64, 32} makes the buffer use 64 x 32 pixels
    // from column 16 on. The image itself is not cropped, and ViewOf still spans all of it.
    if (def.given & kGivenFilePos) {
      b->sourceX = def.filePos[0];
      b->sourceY = def.filePos[1];
      loaded.width = def.filePos[2];
      loaded.height = def.filePos[3];
    }
    if (def.given & kGivenAlpha) b->alpha = def.alpha;
    if (def.given & kGivenXPos) b->x = static_cast<int32_t>(def.xpos);
    if (def.given & kGivenYPos) b->y = static_cast<int32_t>(def.ypos);
  } else {
    b->image = LoadNamedBufferImage(name, &loaded);
  }
  if (!b->image) {
    delete b;
    return nullptr;
  }
  b->kind = kImageBufferPooled;
  // Points at the image's own block, border included; ViewOf steps over the border.
  b->pixels = b->image->pixels;
  b->width = loaded.width;
  b->height = loaded.height;
  b->tileCount = loaded.tileCount;
  b->tileWidth = loaded.tileWidth;
  b->tileHeight = loaded.tileHeight;
  b->key = key;
  Link(b);
  return b;
}

// x and y are both the corner read from the object's image and the buffer's own position, so
// pasting the buffer back unchanged aims at the place the pixels came from. With no object, or
// where the rectangle lies outside its image, the pixels stay zero.
ImageBuffer* CreateImageBufferFromObject(GraphicObject* object, int32_t x, int32_t y, int32_t width, int32_t height,
                                         int32_t key) {
  if (!SizeAllowed(width, height)) return nullptr;
  ImageBuffer* b = new (std::nothrow) ImageBuffer;
  if (!b) return nullptr;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  b->pixels = AllocImagePixels(count);
  if (!b->pixels) {
    delete b;
    return nullptr;
  }
  std::memset(b->pixels, 0, count * 4);
  b->kind = kImageBufferRaw;
  b->width = width;
  b->height = height;
  b->x = x;
  b->y = y;
  // Set before Link, which leaves a buffer with key 0 off the list.
  b->key = key;
  if (object) ReadObjectRect(object, x, y, width, height, b->pixels, width);
  Link(b);
  return b;
}

void CopyObjectToImageBuffer(ImageBuffer* buffer, GraphicObject* object, int32_t x, int32_t y) {
  if (!buffer || !object || buffer->kind != kImageBufferRaw || !object->image) return;
  WaitImageBufferIdle(buffer);
  // The rectangle lands at the buffer's source offset, as far as the block holds it.
  const int dx = buffer->sourceX, dy = buffer->sourceY;
  // What is left of the block after the source offset: a buffer 100 wide with offset 30 takes 70
  // pixels a row. An offset that is negative or beyond the block copies nothing, yet the position
  // below is still updated.
  const int w = buffer->width - dx, h = buffer->height - dy;
  if (dx >= 0 && dy >= 0 && w > 0 && h > 0) {
    ReadObjectRect(object, x, y, w, h, buffer->pixels + static_cast<size_t>(dy) * buffer->width + dx, buffer->width);
  }
  buffer->x = x;
  buffer->y = y;
}

void PasteImageBufferToObject(GraphicObject* object, ImageBuffer* buffer) {
  if (!object || !buffer || !object->image) return;
  WaitImageBufferIdle(buffer);
  if (buffer->kind == kImageBufferPooled) {
    CopyImageRect(object->image, buffer->x, buffer->y, buffer->width, buffer->height, buffer->image, buffer->sourceX,
                  buffer->sourceY);
    return;
  }
  // Only the part of the rectangle inside the buffer's own block is read.
  int sx = buffer->sourceX, sy = buffer->sourceY, dx = buffer->x, dy = buffer->y;
  int w = buffer->width, h = buffer->height;
  // The huge target size keeps the object's real width and height out of this clip, which is there
  // to hold the source rectangle within the block.
  if (!ClipBlockCopy(INT32_MAX / 2, INT32_MAX / 2, dx, dy, buffer->width, buffer->height, sx, sy, w, h)) return;
  WritePixelsToImage(object->image, dx, dy, w, h, buffer->pixels, sx, sy, buffer->width * 4);
}

int CaptureScreenToImageBuffer(ImageBuffer* buffer) {
  if (!buffer || buffer->kind != kImageBufferRaw) return 0;
  WaitImageBufferIdle(buffer);
  // The scene is drawn scaled to the buffer, at most the back buffer's size.
  const int w = std::min<int>(buffer->width, kScreenWidth), h = std::min<int>(buffer->height, kScreenHeight);
  // The stride remains the buffer's full width even when w was cut to the screen's, so each
  // captured row begins at the start of a buffer row.
  return CaptureScreenToBuffer(buffer->pixels, w, h, buffer->width * 4);
}

// Returns at once when the worker is not running, whatever the count says. The condition is tested
// under the lock before sleeping, so a notification sent earlier is not missed. A job must not
// call this for a buffer it still counts on, or it would wait for itself.
void WaitImageBufferIdle(ImageBuffer* buffer) {
  if (!buffer || !IsImageWorkerRunning()) return;
  std::unique_lock<std::mutex> lock(buffer->lock);
  buffer->idle.wait(lock, [buffer] { return buffer->pending <= 0; });
}

void RaiseImageBufferPending(ImageBuffer* buffer) {
  std::lock_guard<std::mutex> lock(buffer->lock);
  ++buffer->pending;
}

void LowerImageBufferPending(ImageBuffer* buffer) {
  std::lock_guard<std::mutex> lock(buffer->lock);
  // Notifies while the lock is held, because a waiter may delete the buffer, and the condition
  // with it, as soon as it gets the lock.
  if (--buffer->pending <= 0) buffer->idle.notify_all();
}

bool QueueImageBufferCopy(ImageBuffer* target, ImageBuffer* source, int32_t mode) {
  if (!target || !source) return false;
  // The source is only read, but it must not be freed before the job is done, so both buffers
  // count as busy. The counts go up before the job is posted; otherwise WaitImageBufferIdle could
  // find zero while the job is already queued.
  RaiseImageBufferPending(target);
  RaiseImageBufferPending(source);
  return PostImageBufferJob(kImageJobCopy, source, target, mode);
}

// Goes through the queue instead of writing x and y at once, because jobs still waiting may read
// the old position.
bool QueueImageBufferPosition(ImageBuffer* buffer, int32_t x, int32_t y) {
  if (!buffer) return false;
  RaiseImageBufferPending(buffer);
  return PostImageBufferJob(kImageJobSetPosition, nullptr, buffer, x, y);
}

bool QueueImageBufferMove(ImageBuffer* buffer, int32_t dx, int32_t dy) {
  if (!buffer) return false;
  RaiseImageBufferPending(buffer);
  return PostImageBufferJob(kImageJobMove, nullptr, buffer, dx, dy);
}

bool QueueImageBlend(ImageBuffer* buffer, const char* fileName, int32_t x, int32_t y) {
  if (!buffer || !fileName) return false;
  // The job can outlive the caller's string, so it gets a copy. Copying comes before the count is
  // raised, so that a failed allocation leaves no count behind that nothing would lower.
  char* name = CopyText(fileName);
  if (!name) return false;
  RaiseImageBufferPending(buffer);
  return PostImageBufferJob(kImageJobBlend, name, buffer, x, y);
}

bool QueueImageBlendMode(ImageBuffer* buffer, const char* fileName, int32_t x, int32_t y, int32_t mode) {
  if (!buffer || !fileName) return false;
  char* name = CopyText(fileName);
  if (!name) return false;
  RaiseImageBufferPending(buffer);
  return PostImageBufferJob(kImageJobBlendMode, name, buffer, x, y, mode);
}

bool QueueImageTextCopy(ImageBuffer* buffer, const char* text, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t advance, int32_t lineHeight, int32_t size, int32_t fontStyle, uint32_t colour) {
  if (!buffer || !text || !text[0]) return false;
  char* copy = CopyText(text);
  if (!copy) return false;
  RaiseImageBufferPending(buffer);
  return PostImageBufferJob(kImageJobText, copy, buffer, x, y, width, height, advance, lineHeight, size, fontStyle,
                            static_cast<int32_t>(colour));
}

// The script's globals that texts come from may change while the job waits:
// the text is copied like any other.
bool QueueImageText(ImageBuffer* buffer, const char* text, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t advance, int32_t lineHeight, int32_t size, int32_t fontStyle, uint32_t colour) {
  return QueueImageTextCopy(buffer, text, x, y, width, height, advance, lineHeight, size, fontStyle, colour);
}

bool QueueImageThumbnailSave(ImageBuffer* buffer, int32_t slot) {
  if (!buffer || buffer->kind != kImageBufferRaw) return false;
  const ImageBufferHooks& h = g_ImageBufferHooks;
  if (!h.thumbnailFileName || !h.thumbnailSize) return false;
  char path[kMaxPathChars];
  // The path and the size are settled here, before the job is posted, and travel with it.
  if (!h.thumbnailFileName(slot, path, sizeof path)) return false;
  int32_t w = 0, th = 0;
  h.thumbnailSize(&w, &th);
  char* name = CopyText(path);
  if (!name) return false;
  RaiseImageBufferPending(buffer);
  return PostImageBufferJob(kImageJobThumbnail, name, buffer, slot, w, th);
}

// Mode 0 copies whole pixels, mode 1 the colour only, mode 2 the alpha only; any other mode
// changes nothing. With 0x80112233 in the target and 0xFF445566 in the source, mode 1 gives
// 0x80445566 and mode 2 gives 0xFF112233. The source is read from the corner of its view, without
// sourceX and sourceY, and lands at the source's own position.
void CopyImageBufferPixels(ImageBuffer* target, const ImageBuffer* source, int32_t mode) {
  const PixelBuffer to = ViewOf(target);
  const ConstPixelBuffer from = ConstView(source);
  if (!to.pixels || !from.pixels) return;
  int dx = source->x, dy = source->y, sx = 0, sy = 0, w = source->width, h = source->height;
  if (!ClipBlockCopy(to.width, to.height, dx, dy, from.width, from.height, sx, sy, w, h)) return;
  for (int row = 0; row < h; ++row) {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(from.pixels) +
                                                           static_cast<size_t>(sy + row) * from.strideBytes) +
                         sx;
    uint32_t* out = PixelAt(to, dx, dy + row);
    for (int col = 0; col < w; ++col) {
      switch (mode) {
        case 0: out[col] = in[col]; break;
        case 1: out[col] = (out[col] & 0xFF000000u) | (in[col] & 0x00FFFFFFu); break;
        case 2: out[col] = (out[col] & 0x00FFFFFFu) | (in[col] & 0xFF000000u); break;
        default: break;
      }
    }
  }
}

void SetImageBufferPosition(ImageBuffer* buffer, int32_t x, int32_t y) {
  buffer->x = x;
  buffer->y = y;
}

void MoveImageBufferPosition(ImageBuffer* buffer, int32_t dx, int32_t dy) {
  // Added as unsigned numbers, so that a sum beyond the range wraps instead of being undefined:
  // INT32_MAX moved by 1 becomes INT32_MIN.
  buffer->x = static_cast<int32_t>(static_cast<uint32_t>(buffer->x) + static_cast<uint32_t>(dx));
  buffer->y = static_cast<int32_t>(static_cast<uint32_t>(buffer->y) + static_cast<uint32_t>(dy));
}

void BlendImageBuffer(ImageBuffer* target, const ImageBuffer* source) {
  if (!target || !source || source->alpha <= 0) return;
  const int kind = SoftBlendKindOf(static_cast<uint32_t>(source->blendKind));
  // A negative kind means that nothing is drawn.
  if (kind < 0) return;
  const PixelBuffer to = ViewOf(target);
  const ConstPixelBuffer from = ConstView(source);
  if (!to.pixels || !from.pixels) return;
  int dx = source->x, dy = source->y, sx = source->sourceX, sy = source->sourceY;
  int width = source->width, height = source->height;
  if (!ClipBlockCopy(to.width, to.height, dx, dy, from.width, from.height, sx, sy, width, height)) return;
  // The views hold strides in bytes, while the blend takes row pitches in pixels of four bytes.
  const int toPitch = static_cast<int>(to.strideBytes / 4), fromPitch = static_cast<int>(from.strideBytes / 4);
  BlendRectSoftware(kind, static_cast<uint32_t*>(to.pixels) + static_cast<ptrdiff_t>(dy) * toPitch + dx, toPitch,
                    static_cast<const uint32_t*>(from.pixels) + static_cast<ptrdiff_t>(sy) * fromPitch + sx, fromPitch,
                    width, height, source->alpha);
}

// The caller's mode takes the place of the source's blendKind. The source's alpha only decides
// whether anything is drawn; it is not passed on to the blend.
void BlendImageBufferMode(ImageBuffer* target, const ImageBuffer* source, int32_t mode) {
  if (!target || !source || source->alpha <= 0) return;
  BlendPixels(ViewOf(target), source->x, source->y, ConstView(source), source->sourceX, source->sourceY, source->width,
              source->height, mode);
}

void DrawGlyphToImageBuffer(ImageBuffer* target, int32_t x, int32_t y, uint16_t code, uint32_t colour, GlyphContext* dc,
                            int32_t size, int32_t fontStyle) {
  const PixelBuffer to = ViewOf(target);
  if (!to.pixels || size <= 0 || size > kMaxGlyphSize) return;
  const bool wide = code > 0xFF;
  std::vector<uint8_t> coverage;
  int32_t width = 0, rows = size;
  if (IsFontDataChar(fontStyle, code)) {
    int32_t sizeUsed = size;
    uint32_t bytes = 0;
    const uint8_t* bitmap = FindFontDataGlyph(fontStyle, code, &sizeUsed, &bytes, nullptr);
    if (!bitmap || sizeUsed <= 0 || sizeUsed > kMaxGlyphSize) return;
    // A wide glyph is as wide as its size, and a narrow one gets its width from the data: 288
    // bytes at size 24 make 12 bytes a row.
    width = wide ? sizeUsed : static_cast<int32_t>(bytes / static_cast<uint32_t>(sizeUsed));
    if (width <= 0) return;
    // Limits the rows to those the bitmap holds, so the copy cannot read past its end. If the font
    // data answers with size 32 for a request of 24, only the top 24 rows are drawn.
    rows = std::min<int32_t>(size, static_cast<int32_t>(bytes / static_cast<uint32_t>(width)));
    coverage.assign(bitmap, bitmap + static_cast<size_t>(width) * rows);
  } else {
    // Without a context only characters of the font data can be drawn.
    if (!dc) return;
    // A narrow glyph takes half the size, rounded up: size 25 gives a width of 13.
    width = wide ? size : (size + 1) / 2;
    coverage.assign(static_cast<size_t>(size) * size, 0);
    RasterizeGlyph(wide ? 1 : 0, size, width, code, coverage.data(), dc);
  }
  EnsureMultiplyTable();
  const uint32_t cr = (colour >> 16) & 0xFF, cg = (colour >> 8) & 0xFF, cb = colour & 0xFF;
  for (int row = 0; row < rows; ++row) {
    const int py = y + row;
    if (py < 0 || py >= to.height) continue;
    for (int col = 0; col < width; ++col) {
      const int px = x + col;
      if (px < 0 || px >= to.width) continue;
      const uint32_t g = coverage[static_cast<size_t>(row) * width + col];
      // Pixels the glyph does not cover keep both their colour and their alpha.
      if (g == 0) continue;
      uint32_t* d = PixelAt(to, px, py);
      const uint32_t dr = (*d >> 16) & 0xFF, dg = (*d >> 8) & 0xFF, db = *d & 0xFF;
      // Each channel is the old value weighted by 255 - g plus the text colour weighted by g:
      // coverage 128 and colour 200 over black give 128 * 200 >> 8 = 100. The alpha written is the
      // coverage itself, not a mix with the old alpha.
      const uint32_t r = g_MultiplyTable[255 - g][dr] + g_MultiplyTable[g][cr];
      const uint32_t gg = g_MultiplyTable[255 - g][dg] + g_MultiplyTable[g][cg];
      const uint32_t b = g_MultiplyTable[255 - g][db] + g_MultiplyTable[g][cb];
      *d = (g << 24) | (std::min<uint32_t>(r, 255) << 16) | (std::min<uint32_t>(gg, 255) << 8) |
           std::min<uint32_t>(b, 255);
    }
  }
}

void DrawTextToImageBuffer(ImageBuffer* target, const char* text, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t advance, int32_t lineHeight, int32_t size, int32_t fontStyle, uint32_t colour) {
  if (!target || !text) return;
  GameFont* font = CreateGameFont(fontStyle, size);
  GlyphContext* dc = font ? CreateGlyphContext() : nullptr;
  if (dc) SelectGlyphFont(dc, font);
  const size_t n = std::strlen(text);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  // Positions in 64 bits: script values cannot overflow the layout.
  const int64_t right = static_cast<int64_t>(x) + width, bottom = static_cast<int64_t>(y) + height;
  int64_t cx = x, cy = y;
  bool ruby = false;
  // The cursor is kept in 64 bits, and a glyph whose position does not fit in 32 is skipped while
  // the layout goes on.
  auto draw = [&](uint16_t code) {
    if (cx >= INT32_MIN && cx <= INT32_MAX && cy >= INT32_MIN && cy <= INT32_MAX) {
      DrawGlyphToImageBuffer(target, static_cast<int32_t>(cx), static_cast<int32_t>(cy), code, colour, dc, size,
                             fontStyle);
    }
  };
  size_t i = 0;
  while (i < n && p[i] != 0) {
    // A full-size cell must fit, even when a half-width character comes next: with right edge 100
    // and size 24, a cursor at 80 wraps. Text ends when the new line would pass the bottom; the
    // first line is drawn without that test.
    if (cx + size > right) {
      cy += lineHeight;
      cx = x;
      if (cy + size > bottom) break;
    }
    // The text before the bar was drawn like any other. Two-byte characters are skipped whole, so
    // that a second byte equal to '}' does not end the group. Without a closing brace the rest of
    // the text is dropped.
    if (ruby && p[i] == '|') {
      // The ruby reading is not drawn: skip to the group's end.
      size_t j = i + 1;
      while (j < n && p[j] != '}') j += IsLeadByteAt(text + j, n - j) ? 2 : 1;
      if (j >= n) break;
      i = j + 1;
      ruby = false;
      continue;
    }
    // i stands at the start of a character here, so the second byte of a two-byte character is not
    // mistaken for a backslash. An escape that matches none of the cases falls through, and its
    // backslash is drawn as a character.
    if (p[i] == '\\' && i + 1 < n) {
      const char c = static_cast<char>(p[i + 1]);
      // These are skipped with nothing drawn, so they make no line break either.
      if (std::strchr("CNR\\cnr", c)) {
        i += 2;
        continue;
      }
      if (c == 'F' || c == 'f') {
        i += 2;
        // Takes one digit at most: in "\F12" the 2 is drawn as text.
        if (i < n && p[i] >= '0' && p[i] <= '9') ++i;
        continue;
      }
      if (c == '{') {
        ruby = true;
        i += 2;
        continue;
      }
      // Draws a symbol chosen by the decimal number that follows: "\G5" gives code 0xFF05, and no
      // number gives 0xFF00.
      if (c == 'G' || c == 'S' || c == 'g' || c == 's') {
        i += 2;
        bool hasNumber = false;
        uint32_t number = 0;
        while (i < n && p[i] >= '0' && p[i] <= '9') {
          number = number * 10 + (p[i] - '0');
          hasNumber = true;
          ++i;
        }
        if (!hasNumber) {
          draw(0xFF00);
        } else if (number == 11) {
          // Number 11 is drawn as two glyphs in neighbouring cells when both fit before the right
          // edge, otherwise as one glyph in a single cell. The second cell's advance is the common
          // one after the branches.
          if (cx + advance + size <= right) {
            draw(0xFF64);
            cx += advance;
            draw(0xFF66);
          } else {
            draw(0xFF65);
          }
        } else {
          draw(static_cast<uint16_t>(0xFF00 + number));
        }
        cx += advance;
        continue;
      }
    }
    if (IsLeadByteAt(text + i, n - i)) {
      // The first byte goes into the low half of the code: bytes 0x82 0xA0 become 0xA082.
      draw(static_cast<uint16_t>(p[i] | (p[i + 1] << 8)));
      cx += advance;
      i += 2;
    } else {
      draw(p[i]);
      cx += advance / 2;
      i += 1;
    }
  }
  // The context goes before the font, which is still selected into it.
  if (dc) DeleteGlyphContext(dc);
  if (font) DeleteGameFont(font);
}

// Draws the buffer into a picture file of the given size, on top of what a matching file already
// holds, so that several buffers saved to one name can build up one picture. Only raw buffers are
// taken. The file is written even when the clip leaves nothing to draw.
bool SaveImageBufferThumbnail(const ImageBuffer* buffer, const char* fileName, int32_t width, int32_t height) {
  if (!buffer || !fileName || buffer->kind != kImageBufferRaw || !SizeAllowed(width, height)) return false;
  const size_t pictureBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  std::vector<uint8_t> file(kThumbHeaderBytes + pictureBytes, 0);
  // An existing file of the same header keeps its picture; any other is made anew.
  std::vector<uint8_t> old;
  if (platform::ReadWholeFile(fileName, static_cast<uint32_t>(file.size()), &old) == platform::FileRead::kOk &&
      old.size() == file.size()) {
    ByteReader r(old.data(), kThumbHeaderBytes);
    uint8_t magic[4] = {};
    // Starts at 1, so that a header that could not be read is not taken for a matching one.
    uint32_t zero = 1, w = 0, h = 0;
    r.Bytes(magic, 4) && r.U32(zero) && r.U32(w) && r.U32(h);
    if (std::memcmp(magic, kThumbMagic, 4) == 0 && zero == 0 && w == static_cast<uint32_t>(width) &&
        h == static_cast<uint32_t>(height)) {
      file = std::move(old);
    }
  }
  std::memcpy(file.data(), kThumbMagic, 4);
  StoreU32LE(file.data() + 4, 0);
  StoreU32LE(file.data() + 8, static_cast<uint32_t>(width));
  StoreU32LE(file.data() + 12, static_cast<uint32_t>(height));
  // The buffer's rectangle from its source offset lands at its position,
  // clipped to the picture.
  int dx = buffer->x, dy = buffer->y, sx = buffer->sourceX, sy = buffer->sourceY;
  int w = buffer->width, h = buffer->height;
  if (ClipBlockCopy(width, height, dx, dy, buffer->width, buffer->height, sx, sy, w, h)) {
    for (int row = 0; row < h; ++row) {
      const uint32_t* src = buffer->pixels + static_cast<size_t>(sy + row) * buffer->width + sx;
      // In a picture 160 pixels wide, column 10 of row 2 is at byte 16 + (2 * 160 + 10) * 4 =
      // 1336.
      uint8_t* out = file.data() + kThumbHeaderBytes + (static_cast<size_t>(dy + row) * width + dx) * 4;
      for (int col = 0; col < w; ++col) StoreU32LE(out + static_cast<size_t>(col) * 4, src[col]);
    }
  }
  return platform::ReplaceFile(fileName, file.data(), static_cast<uint32_t>(file.size()));
}
