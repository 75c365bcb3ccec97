// Image buffers the script composes pictures in: a pooled image loaded from a
// definition or file, or a raw pixel block. Buffers are created, found,
// freed and read on the window thread; the slow work (copies between
// buffers, blends of image files, text, thumbnail writes) runs as jobs on the
// image worker (graphics/image_worker.h). Every buffer counts its queued jobs
// and every window-thread read or free waits until the count is 0.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

struct GraphicImage;
struct GraphicObject;

constexpr int32_t kImageBufferPooled = 2;
constexpr int32_t kImageBufferRaw = 3;
// A blank or copied buffer is at most this many pixels on a side.
constexpr int32_t kMaxImageBufferSide = 4096;

struct ImageBuffer {
  int32_t kind = 0;
  int32_t blendKind = 0;  // the definition's draw-mode word, else 0
  int32_t key = 0;        // 0: not listed
  int32_t width = 0, height = 0;
  GraphicImage* image = nullptr;  // pooled buffers
  // Raw: width x height owned words. Pooled: the image's bordered pixels
  // (row stride = the image's stride, interior from row 1, column 1).
  uint32_t* pixels = nullptr;
  int32_t tileCount = 0, tileWidth = 0, tileHeight = 0;
  int32_t x = 0, y = 0;
  int32_t alpha = 255;
  int32_t sourceX = 0, sourceY = 0;
  // Jobs queued on the buffer; the worker lowers it and wakes the waiters.
  int32_t pending = 0;
  std::mutex lock;
  std::condition_variable idle;
  ImageBuffer* previous = nullptr;
  ImageBuffer* next = nullptr;
};

extern ImageBuffer* g_ImageBufferHead;
extern ImageBuffer* g_ImageBufferTail;

// What the buffers ask of the folders above graphics: the thumbnail file of
// a save slot and the thumbnail size. Filled in when those start; without
// them a thumbnail write does nothing.
struct ImageBufferHooks {
  bool (*thumbnailFileName)(int32_t slot, char* out, size_t size);
  void (*thumbnailSize)(int32_t* width, int32_t* height);
};
extern ImageBufferHooks g_ImageBufferHooks;

// 256 x 256 products (a x b) >> 8, built when the first glyph is drawn.
extern int32_t g_MultiplyTable[256][256];

void InitImageBuffers();
void FreeAllImageBuffers();
ImageBuffer* FindImageBuffer(int32_t key);
void FreeImageBuffer(ImageBuffer* buffer);
ImageBuffer* CreateImageBufferFromFile(const char* name, int32_t key);
// A raw buffer of width x height zero pixels at (x, y); with an object, the
// rectangle at (x, y) of the object's image is copied in (outside stays 0).
ImageBuffer* CreateImageBufferFromObject(GraphicObject* object, int32_t x, int32_t y, int32_t width, int32_t height,
                                         int32_t key);
void CopyObjectToImageBuffer(ImageBuffer* buffer, GraphicObject* object, int32_t x, int32_t y);
void PasteImageBufferToObject(GraphicObject* object, ImageBuffer* buffer);
// The layers below the message window drawn scaled into the buffer's pixels
// (raw buffers only); 1, or 0 when nothing could be captured.
int CaptureScreenToImageBuffer(ImageBuffer* buffer);

// Returns when the buffer has no queued job (at once when the worker is not
// running).
void WaitImageBufferIdle(ImageBuffer* buffer);
// Raising and lowering the queued-job count (posters and the worker).
void RaiseImageBufferPending(ImageBuffer* buffer);
void LowerImageBufferPending(ImageBuffer* buffer);

// Job posters: each counts the buffers it names and queues the job; a null
// target does nothing. False when the job could not be queued.
bool QueueImageBufferCopy(ImageBuffer* target, ImageBuffer* source, int32_t mode);
bool QueueImageBufferPosition(ImageBuffer* buffer, int32_t x, int32_t y);
bool QueueImageBufferMove(ImageBuffer* buffer, int32_t dx, int32_t dy);
bool QueueImageBlend(ImageBuffer* buffer, const char* fileName, int32_t x, int32_t y);
bool QueueImageBlendMode(ImageBuffer* buffer, const char* fileName, int32_t x, int32_t y, int32_t mode);
// The text is always copied into the job, so the caller may change it at once.
bool QueueImageText(ImageBuffer* buffer, const char* text, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t advance, int32_t lineHeight, int32_t size, int32_t fontStyle, uint32_t colour);
bool QueueImageTextCopy(ImageBuffer* buffer, const char* text, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t advance, int32_t lineHeight, int32_t size, int32_t fontStyle, uint32_t colour);
// Raw buffers only; the file name and size are taken now, on the window thread.
bool QueueImageThumbnailSave(ImageBuffer* buffer, int32_t slot);

// What the jobs do (on the worker; callable directly on a buffer no job uses).
void CopyImageBufferPixels(ImageBuffer* target, const ImageBuffer* source, int32_t mode);
void SetImageBufferPosition(ImageBuffer* buffer, int32_t x, int32_t y);
void MoveImageBufferPosition(ImageBuffer* buffer, int32_t dx, int32_t dy);
void BlendImageBuffer(ImageBuffer* target, const ImageBuffer* source);
void BlendImageBufferMode(ImageBuffer* target, const ImageBuffer* source, int32_t mode);
void DrawTextToImageBuffer(ImageBuffer* target, const char* text, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t advance, int32_t lineHeight, int32_t size, int32_t fontStyle, uint32_t colour);
// One glyph at (x, y); dc may be null (prerendered glyphs only).
struct GlyphContext;
void DrawGlyphToImageBuffer(ImageBuffer* target, int32_t x, int32_t y, uint16_t code, uint32_t colour, GlyphContext* dc,
                            int32_t size, int32_t fontStyle);
// Writes the buffer into a thumbnail file of width x height at the buffer's
// position, creating the file with a zero picture first when it is missing
// or its header differs. True when every row was written.
bool SaveImageBufferThumbnail(const ImageBuffer* buffer, const char* fileName, int32_t width, int32_t height);
