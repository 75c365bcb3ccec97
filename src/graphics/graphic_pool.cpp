// The graphic pool: loads, creations, sharing, release, tiles and writes.
#include "graphics/graphic_pool.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/data_warnings.h"
#include "base/graphic_def.h"
#include "base/shared_routines.h"
#include "graphics/display_pixels.h"
#include "graphics/graph_files.h"
#include "graphics/graphic_def_cache.h"
#include "graphics/image_border.h"
#include "graphics/image_formats.h"
#include "graphics/picture_refusal.h"
#include "graphics/pixel_effects.h"
#include "graphics/render_state.h"

// An all-zero entry is a free one. Callers hold pointers straight into this table, so an entry
// stays in its place until it is freed.
GraphicImage g_GraphicPool[kMaxGraphicImages];
// The thread that holds it must be able to take it again: CreateColourVariantImage calls
// LoadGraphicImage, which locks too, while holding it.
platform::CriticalSection g_GraphicPoolLock;
int g_GraphicPoolReady = 0;

namespace {

const char kPixelsImageName[] = "GRAPHICBASE3DATA";
const char kRenderTargetImageName[] = "GRAPHICBASERTDATA";

bool Bordered(const GraphicImage& e) { return !(e.flags & (kImageNoBorder | kImageMask | kImageRenderTarget)); }

// What the pixel buffer holds, by the flags it was asked with: no border, the
// file's own border, a transparent ring and border, or a repeated border.
enum PixelKind { kPlain, kFileBorder, kClearBorder, kRepeatBorder };
PixelKind KindOf(uint32_t flags) {
  if (flags & kImageNoBorder) return kPlain;
  if (flags & kImageBorderInFile) return kFileBorder;
  if (flags & kImageTransparentBorder) return kClearBorder;
  return kRepeatBorder;
}
// A cached entry serves as pixel source only when its pixels are, or convert
// to, what the request would decode (a repeated border can be added or cut).
bool CanServeAsSource(uint32_t entryFlags, uint32_t requestFlags) {
  PixelKind a = KindOf(entryFlags), b = KindOf(requestFlags);
  if (a == b) return true;
  return (a == kPlain && b == kRepeatBorder) || (a == kRepeatBorder && b == kPlain);
}

// Setting bit 0x20 folds the letter case, so ".GRA" counts as well. The answer picks the folder:
// such a picture comes from the save folder, such a mask from the game folder.
bool HasGraExtension(const char* name) {
  size_t n = std::strlen(name);
  if (n < 4) return false;
  const char* ext = name + n - 4;
  return ext[0] == '.' && (ext[1] | 0x20) == 'g' && (ext[2] | 0x20) == 'r' && (ext[3] | 0x20) == 'a';
}

// Looks for a dot after the last separator of either kind, so a dot in a folder name does not
// count: "set.1\fade" has no extension.
bool HasExtension(const char* name) {
  const char* base = std::strrchr(name, '\\');
  const char* slash = std::strrchr(name, '/');
  if (slash > base) base = slash;
  return std::strchr(base ? base : name, '.') != nullptr;
}

// A mask file is found as a picture is: by the name as given when it has an
// extension, else the first of .epa, .tga and .bmp that is there (a file
// named exactly so still comes first). A mask that is missing or is no 8-bit
// picture is said once on stderr.
uint8_t* ReadMaskFile(const char* name, int* w, int* h) {
  const bool gra = HasGraExtension(name);
  const bool given = HasExtension(name);
  std::vector<uint8_t> bytes;
  std::string found;
  for (const char* ext : {"", ".epa", ".tga", ".bmp"}) {
    if (given && *ext) break;
    const std::string file = std::string(name) + ext;
    if (ReadPictureFile(gra ? PictureFolder::kGame : PictureFolder::kGraph, file.c_str(), "mask", &bytes)) {
      found = file;
      break;
    }
  }
  if (found.empty()) {
    WarnUnusableData("mask", name,
                     given ? (gra ? "is missing from the game folder" : "is missing from graph/ and archive.chs")
                           : "has no readable .epa, .tga or .bmp file in graph/ or archive.chs");
    return nullptr;
  }
  uint8_t* mask = DecodeMaskImage(bytes.data(), bytes.size(), w, h, nullptr);
  if (!mask) {
    WarnUnusableData("mask", found.c_str(),
                     "cannot be used: a mask is an 8-bit EPA, BMP or TGA whose index bytes are its values");
  }
  return mask;
}

// Does not claim the entry: it stays free until inUse is set, so a caller that fails before that
// has no slot to give back. The pool lock must be held from here until then.
GraphicImage* FirstFree() {
  for (GraphicImage& e : g_GraphicPool) {
    if (!e.inUse) return &e;
  }
  return nullptr;
}

bool InTable(const GraphicImage* e) { return e >= g_GraphicPool && e < g_GraphicPool + kMaxGraphicImages; }

// Counts textures, not tiles, since many tiles may lie in one texture. The memset marks the slot
// free and clears its pointers for the next user. A reference held through plain is not given back
// here; Release does that.
void FreeEntry(GraphicImage* e) {
  if (e->textures) {
    for (int i = 0; i < e->textureCount; ++i) ReleaseDisplayTexture(e->textures[i]);
  }
  delete[] e->textures;
  delete[] e->tileRects;
  FreeImagePixels(e->pixels);
  std::memset(static_cast<void*>(e), 0, sizeof(*e));
}

void Release(GraphicImage* e) {
  // refCount counts the holders beyond the first: a new entry has 0, so its one release reaches -1
  // and frees it, while a count of 1 drops to 0 and the entry stays.
  if (--e->refCount >= 0) return;
  // Read before FreeEntry zeroes the entry. A colour variant owns one reference to its plain image
  // and passes the release on.
  GraphicImage* plain = e->plain;
  FreeEntry(e);
  if (plain && plain->inUse) Release(plain);
}

// The key handed out: the texture array of a tiled image, else its pixels.
void* KeyOf(GraphicImage* e) {
  // Fill takes kImageTiled off under the software back-end, so there a request for tiles is
  // answered with the pixel pointer.
  if (e->flags & kImageTiled) return e->textures;
  return e->pixels;
}

void Report(GraphicImage* e, void** outKey, int* width, int* height, int* bpp, int* tileCount, int* tileWidth,
            int* tileHeight) {
  if (outKey) *outKey = KeyOf(e);
  if (width) *width = e->width;
  if (height) *height = e->height;
  if (bpp) *bpp = e->sourceBpp;
  if (e->flags & kImageTiled) {
    if (tileCount) *tileCount = e->tileCount;
    if (tileWidth) *tileWidth = e->tileWidth;
    if (tileHeight) *tileHeight = e->tileHeight;
  }
}

void ReportLoad(GraphicImage* e, ImageLoadResult* r) {
  if (r) Report(e, &r->key, &r->width, &r->height, &r->bitsPerPixel, &r->tileCount, &r->tileWidth, &r->tileHeight);
}

void SetName(GraphicImage* e, const char* name) {
  std::strncpy(e->name, name ? name : "", kImageNameChars - 1);
  e->name[kImageNameChars - 1] = 0;
}

// A view of the image without its border.
PixelBuffer Interior(const GraphicImage& e) {
  // In a bordered buffer the first image pixel lies one row down and one column in: at width 100
  // the stride is 102 and the offset 103. Rows still advance by the full stride.
  int b = Bordered(e) ? 1 : 0;
  return PixelBuffer{e.pixels + static_cast<size_t>(b) * e.stride + b, e.width, e.height, e.stride * 4};
}

bool OneTexture(const GraphicImage& e) { return e.textureCount == 1 && e.tileCount > 1; }

// Tile i's pixels into its texture: its own, or its place in the image's one.
bool UploadTile(GraphicImage* e, int i) {
  const int t = OneTexture(*e) ? 0 : i;
  if (!e->pixels || !e->textures[t]) return false;
  const PixelRect& r = e->tileRects[i];
  // Tile 0 lands at (0, 0) in both layouts. A later tile of a shared texture goes to its own
  // corner, since that texture mirrors the pixel buffer position for position.
  const PixelPoint at = t == i ? PixelPoint{0, 0} : PixelPoint{r.left, r.top};
  return UploadPixels(e->pixels, e->textures[t], r, at, e->stride * 4);
}

DisplayTexture* NewTexture(const GraphicImage& e) {
  if (e.textureWidth == e.textureHeight) return CreateSquareTexture(e.textureWidth, 1);
  return CreateRenderTargetTexture(e.textureWidth, e.textureHeight);
}

// Fills every texture from the pixel buffer.
bool UploadAll(GraphicImage* e) {
  if (OneTexture(*e)) {
    return e->pixels && e->textures[0] &&
           UploadPixels(e->pixels, e->textures[0], PixelRect{0, 0, e->stride, e->rows}, PixelPoint{0, 0},
                        e->stride * 4);
  }
  for (int i = 0; i < e->textureCount; ++i) {
    if (!UploadTile(e, i)) return false;
  }
  return true;
}

// Plans the square tiles of the pixel buffer, makes the image's one texture
// when it fits the device (else one a tile) and uploads them; false when a
// texture cannot be made.
bool MakeTiles(GraphicImage* e) {
  int cols = 1, rows = 1;
  const int s = PlanTextureTiles(e->flags, e->width, e->height, &cols, &rows);
  // Bordered tiles overlap by two pixels, so that each carries a one-pixel ring around what it
  // shows. With s = 256 the step is 254: tile 0 holds buffer columns 0 to 255 and shows 1 to 254,
  // tile 1 holds 254 to 509 and shows 255 to 508.
  const int step = Bordered(*e) ? s - 2 : s;
  const int count = cols * rows;
  // Both arrays start zeroed and belong to the entry at once, so when a later step fails, Fill can
  // hand the half-built entry to FreeEntry.
  e->textures = new (std::nothrow) DisplayTexture*[count + 1]();
  e->tileRects = new (std::nothrow) PixelRect[count]();
  if (!e->textures || !e->tileRects || s <= 0) return false;
  e->tileCount = count;
  e->tileWidth = e->tileHeight = s;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const int left = c * step, top = r * step;
      const int w = e->stride - left < s ? e->stride - left : s;
      const int h = e->rows - top < s ? e->rows - top : s;
      e->tileRects[r * cols + c] = PixelRect{left, top, left + w, top + h};
    }
  }
  // The border counts here: a 1280 by 720 image needs 1282 by 722. If that is within
  // g_MaxTextureSize both ways, the tiles share one texture, which PlanOf later draws as one quad.
  const bool fits = e->stride <= g_MaxTextureSize && e->rows <= g_MaxTextureSize;
  if (count > 1 && fits) {
    e->textureCount = 1;
    e->textureWidth = e->stride;
    e->textureHeight = e->rows;
  } else {
    e->textureCount = count;
    e->textureWidth = e->textureHeight = s;
  }
  for (int i = 0; i < e->textureCount; ++i) {
    e->textures[i] = NewTexture(*e);
    if (!e->textures[i]) return false;
  }
  return UploadAll(e);
}

bool Overlaps(const PixelRect& a, const PixelRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// After a write into the clipped image rectangle: border and touched tiles.
void RefreshAfterWrite(GraphicImage* e, int x, int y, int w, int h) {
  ++e->writes;
  if (!(e->flags & kImageTiled) || !e->textures || !e->pixels) return;
  PixelRect touched{x, y, x + w, y + h};
  if (Bordered(*e)) {
    // The border is renewed first, as the uploads below send it along, and in image coordinates.
    // Then the rectangle moves to buffer coordinates: x = 10 and w = 5 are buffer columns 11 to
    // 15, with one pixel around 10 to 16, so the exclusive right edge is 17.
    ExtendImageBorder(e, touched);
    touched = PixelRect{x, y, x + w + 2, y + h + 2};  // buffer coordinates, one pixel around
  }
  for (int i = 0; i < e->tileCount; ++i) {
    if (Overlaps(e->tileRects[i], touched)) UploadTile(e, i);
  }
}

void ApplyColourType(uint32_t* px, int stride, int rows, int colourType) {
  // Works in place over the whole buffer, border included. 0 leaves the pixels alone, 1 and 2 pick
  // fixed treatments, and another value is itself passed on as the colour.
  if (colourType == 1) {
    MonoPixels(px, stride, rows, px);
  } else if (colourType == 2) {
    SepiaPixels(px, stride, rows, px);
  } else if (colourType != 0) {
    ColorizePixels(static_cast<uint32_t>(colourType), px, stride, rows, px);
  }
}

// Blends each part image of a definition onto the image.
void BlendParts(const GraphicImage& e, int partCount, const AnimSlotRecord* parts) {
  if (!parts) return;
  for (int i = 0; i < partCount && i < kDefSlotCount; ++i) {
    const AnimSlotRecord& part = parts[i];
    // The stored file name may fill its field without a closing zero, so it is copied into a
    // buffer one byte longer.
    char file[kDefSlotFileChars + 1];
    std::memcpy(file, part.fileName, kDefSlotFileChars);
    file[kDefSlotFileChars] = 0;
    int v[7] = {0, 0, 0, 0, 0, 0, 0};  // x, y, source x, source y, width, height, mode
    for (int k = 0; k < 7 && k < part.valueCount && k < kDefSlotValues; ++k) v[k] = part.values[k];
    std::vector<uint8_t> bytes;
    // A part that cannot be read or decoded is left out, and the others still go on.
    if (!ReadPictureFile(PictureFolder::kGraph, file, "picture file", &bytes)) continue;
    int pw = 0, ph = 0;
    uint32_t* px = DecodeImageFile(kBorderNone, bytes.data(), bytes.size(), &pw, &ph, nullptr);
    if (!px) continue;
    // A width or height of 0 stands for the part's full size, so a record with just the values 10
    // and 20 puts the whole part at (10, 20) in mode 0.
    BlendPixels(Interior(e), v[0], v[1], ConstPixelBuffer(px, pw, ph, pw * 4), v[2], v[3], v[4] ? v[4] : pw,
                v[5] ? v[5] : ph, v[6]);
    FreeImagePixels(px);
  }
}

// Pixels for a request from a cached entry of the same image.
uint32_t* PixelsFromSource(const GraphicImage& src, uint32_t flags) {
  // The three paths cut the border off, add one, or copy the buffer whole. Each gives the new
  // image its own pixels, so writes to it leave the source alone.
  if (flags & kImageNoBorder) return CopyImagePixels(&src, nullptr, nullptr);
  if (!Bordered(src)) return AddImageBorder(src.pixels, src.width, src.height);
  const size_t n = static_cast<size_t>(src.stride) * src.rows;
  uint32_t* px = AllocImagePixels(n);
  if (px) std::memcpy(px, src.pixels, n * 4);
  return px;
}

// Fills a free entry with pixels it takes over and tiles it when asked.
GraphicImage* Fill(GraphicImage* e, uint32_t flags, const char* name, uint32_t* pixels, int width, int height, int bpp,
                   int colourType) {
  // From here the entry owns the pixels: on failure FreeEntry frees them with it, so callers just
  // return null and must not free them again.
  e->inUse = 1;
  // Once decoded, a border from the file is treated like any other, so its flag goes. loadFlags
  // keeps the request as made, for cache matching and later recolouring.
  e->flags = flags & ~kImageBorderInFile;
  // The software back-end draws from the pixels: no texture tiles.
  if (g_GraphicsReady && IsSoftwareBackend()) e->flags &= ~kImageTiled;
  e->loadFlags = flags;
  e->colourType = colourType;
  SetName(e, name);
  e->pixels = pixels;
  e->refCount = 0;
  e->width = width;
  e->height = height;
  const int b = Bordered(*e) ? 2 : 0;
  e->stride = width + b;
  e->rows = height + b;
  e->sourceBpp = bpp;
  if ((e->flags & kImageTiled) && !MakeTiles(e)) {
    FreeEntry(e);
    return nullptr;
  }
  return e;
}

void EnsurePool() {
  // Starting the pool clears the whole table, so this has to come before a function picks its
  // entry.
  if (!g_GraphicPoolReady) InitGraphicPool();
}

GraphicImage* Usable(const GraphicImage* e) {
  // Null, pointers outside the table and freed entries all give null. It cannot tell who filled a
  // slot, so a holder must forget its pointer when it releases the entry.
  if (!e || !InTable(e) || !e->inUse) return nullptr;
  return const_cast<GraphicImage*>(e);
}

// A writable 32-bit image: in use, with pixels, neither mask nor shareable.
GraphicImage* WritableImage(GraphicImage* e) {
  // Shareable entries are refused because other holders, and later loads of the same name, use the
  // same pixels.
  e = Usable(e);
  if (!e || !e->pixels || (e->flags & (kImageMask | kImageShareable))) return nullptr;
  return e;
}

}  // namespace

void ClearGraphicPoolEntries() {
  platform::ScopedLock lock(g_GraphicPoolLock);
  std::memset(static_cast<void*>(g_GraphicPool), 0, sizeof(g_GraphicPool));
}

void ReleaseAllGraphicPoolEntries() {
  platform::ScopedLock lock(g_GraphicPoolLock);
  for (GraphicImage& e : g_GraphicPool) {
    // Reference counts are ignored, and links to plain images need no release, since this loop
    // frees those entries too.
    if (e.inUse) FreeEntry(&e);
  }
}

GraphicImage* LoadGraphicImage(uint32_t flags, const char* name, const ImageLoadOptions& options,
                               ImageLoadResult* result) {
  const int colourType = options.colourType, partCount = options.partCount;
  const AnimSlotRecord* parts = options.parts;
  EnsurePool();
  platform::ScopedLock lock(g_GraphicPoolLock);
  if (!name || std::strlen(name) >= static_cast<size_t>(kImageNameChars)) return nullptr;
  const bool gra = HasGraExtension(name);
  // Blended parts make the pixels differ from the file of that name, so such an image is kept out
  // of sharing, as is a .gra picture. A shared entry may still be the pixel source for an image
  // with parts.
  if ((partCount > 0 && parts) || gra) flags &= ~kImageShareable;
  const bool shareable = flags & kImageShareable;

  GraphicImage* source = nullptr;
  for (GraphicImage& e : g_GraphicPool) {
    // colourType must agree because the stored pixels are already treated. Entries made by
    // Recoloured keep the name and flags of their source, so they can match here as well.
    if (!e.inUse || !(e.flags & kImageShareable) || e.colourType != colourType || std::strcmp(e.name, name) != 0)
      continue;
    if (shareable && ((e.flags ^ flags) & (kImageTiled | kImageNoBorder)) == 0 &&
        KindOf(e.loadFlags) == KindOf(flags)) {
      ++e.refCount;
      ReportLoad(&e, result);
      return &e;
    }
    if (!e.pixels || !CanServeAsSource(e.loadFlags, flags)) continue;
    // A private image takes the first source with equal tiling. A shared request takes any usable
    // one, the last found winning; the scan goes on because an exact match further down returns at
    // once.
    if (!shareable) {
      if (!source && ((e.flags ^ flags) & kImageTiled) == 0) source = &e;
    } else {
      source = &e;
    }
  }

  // Looked for after the scan, so a full table can still hand out a shared entry.
  GraphicImage* e = FirstFree();
  if (!e) return nullptr;
  uint32_t* px = nullptr;
  int w = 0, h = 0, bpp = 0;
  const bool bordered = !(flags & kImageNoBorder);
  if (source) {
    px = PixelsFromSource(*source, flags);
    w = source->width;
    h = source->height;
    bpp = source->sourceBpp;
  } else {
    std::vector<uint8_t> bytes;
    if (!ReadPictureFile(gra ? PictureFolder::kSave : PictureFolder::kGraph, name, "picture file", &bytes)) {
      return nullptr;
    }
    // The first two flags both decode without adding a border. With kImageBorderInFile the file's
    // outer ring already is the border, so its size still loses two below: a 102 by 52 file
    // becomes a 100 by 50 image.
    const int mode = (flags & (kImageNoBorder | kImageBorderInFile)) ? kBorderNone
                     : (flags & kImageTransparentBorder)             ? kBorderTransparent
                                                                     : kBorderRepeat;
    px = DecodeImageFile(mode, bytes.data(), bytes.size(), &w, &h, &bpp);
    if (!px) {
      // Only a refused picture pays for finding out why.
      std::vector<uint8_t> base;
      // The pointer returned refers to base, which each lookup overwrites, so a result holds good
      // until the next lookup.
      const GraphLookup graph = [&base](const std::string& baseName) -> const std::vector<uint8_t>* {
        return ReadGraphFile(baseName.c_str(), &base) ? &base : nullptr;
      };
      std::string why = WhyPictureRefused(bytes, graph);
      why = why.empty() ? "cannot be decoded" : "is refused: " + why;
      WarnUnusableData("picture file", name, why.c_str());
    }
    if (px && bordered) {
      w -= 2;
      h -= 2;
    }
  }
  // Taking off the border can leave nothing: a 2 by 2 file with its own border ends at 0 by 0 and
  // gives no image.
  if (!px || w < 1 || h < 1) {
    FreeImagePixels(px);
    return nullptr;
  }
  // Parts and colour treatment go onto the pixels before the entry is tiled.
  GraphicImage probe{};
  // The probe borrows the pixels so that Interior works while the table entry is still free. Parts
  // go on before the colour treatment, which therefore covers them too.
  probe.flags = flags;
  probe.pixels = px;
  probe.width = w;
  probe.height = h;
  probe.stride = w + (bordered ? 2 : 0);
  probe.rows = h + (bordered ? 2 : 0);
  BlendParts(probe, partCount, parts);
  ApplyColourType(px, probe.stride, probe.rows, colourType);
  if (!Fill(e, flags, name, px, w, h, bpp, colourType)) return nullptr;
  ReportLoad(e, result);
  return e;
}

GraphicImage* CreateSolidColorImage(uint32_t flags, const char* name, int width, int height, uint32_t colour,
                                    void** outKey, int* tileCount, int* tileWidth, int* tileHeight, int partCount,
                                    const AnimSlotRecord* parts) {
  EnsurePool();
  platform::ScopedLock lock(g_GraphicPoolLock);
  // The name alone decides: an entry in use under it is shared as it is, whatever size, colour or
  // flags this request states.
  if (name) {
    for (GraphicImage& e : g_GraphicPool) {
      if (e.inUse && std::strcmp(e.name, name) == 0) {
        ++e.refCount;
        Report(&e, outKey, nullptr, nullptr, nullptr, tileCount, tileWidth, tileHeight);
        return &e;
      }
    }
  }
  if (!ImageSizeAllowed(width, height)) return nullptr;
  GraphicImage* e = FirstFree();
  if (!e) return nullptr;
  flags |= kImageTiled;
  const int b = (flags & kImageNoBorder) ? 0 : 2;
  const size_t n = static_cast<size_t>(width + b) * (height + b);
  uint32_t* px = AllocImagePixels(n);
  if (!px) return nullptr;
  for (size_t i = 0; i < n; ++i) px[i] = colour;
  GraphicImage probe{};
  probe.flags = flags;
  probe.pixels = px;
  probe.width = width;
  probe.height = height;
  probe.stride = width + b;
  probe.rows = height + b;
  BlendParts(probe, partCount, parts);
  if (!Fill(e, flags, name, px, width, height, 32, 0)) return nullptr;
  Report(e, outKey, nullptr, nullptr, nullptr, tileCount, tileWidth, tileHeight);
  return e;
}

GraphicImage* CreateImageFromPixels(uint32_t flags, const uint32_t* argb, void** outKey, int width, int height,
                                    int* tileCount, int* tileWidth, int* tileHeight) {
  EnsurePool();
  platform::ScopedLock lock(g_GraphicPoolLock);
  if (!ImageSizeAllowed(width, height)) return nullptr;
  GraphicImage* e = FirstFree();
  if (!e) return nullptr;
  flags |= kImageTiled;
  const bool bordered = !(flags & kImageNoBorder);
  const size_t n = static_cast<size_t>(width) * height;
  uint32_t* px = nullptr;
  if (!argb) {
    // Without source pixels the shareable flag is dropped, since WritableImage would refuse every
    // later write into a shareable image.
    flags &= ~kImageShareable;
    px = AllocImagePixels(bordered ? static_cast<size_t>(width + 2) * (height + 2) : n);
  } else if (bordered) {
    px = AddImageBorder(argb, width, height);
  } else {
    px = AllocImagePixels(n);
    if (px) std::memcpy(px, argb, n * 4);
  }
  if (!px) return nullptr;
  if (!Fill(e, flags, kPixelsImageName, px, width, height, 32, 0)) return nullptr;
  Report(e, outKey, nullptr, nullptr, nullptr, tileCount, tileWidth, tileHeight);
  return e;
}

GraphicImage* CreateRenderTargetImage(void** outTextures, int* width, int* height, int* tileCount, int* tileWidth,
                                      int* tileHeight) {
  EnsurePool();
  platform::ScopedLock lock(g_GraphicPoolLock);
  GraphicImage* e = FirstFree();
  if (!e) return nullptr;
  // Below level 2 the texture is a square of the screen's width. TileQuad divides by this texture
  // height, not by the screen's.
  const int textureHeight = g_RenderTargetLevel >= 2 ? kScreenHeight : kScreenWidth;
  uint32_t flags = kImageRenderTarget | kImageTiled;
  if (g_RenderTargetLevel >= 1) flags |= kImageDrawnDirectly;
  DisplayTexture* texture = CreateRenderTargetTexture(kScreenWidth, textureHeight);
  if (!texture) return nullptr;
  e->textures = new (std::nothrow) DisplayTexture*[2]();
  e->tileRects = new (std::nothrow) PixelRect[1]();
  if (!e->textures || !e->tileRects) {
    ReleaseDisplayTexture(texture);
    delete[] e->textures;
    delete[] e->tileRects;
    // The entry is still free but must be all zero again: Fill sets these pointers for tiled
    // images alone, so a leftover would be freed a second time when an untiled user of the slot
    // goes.
    e->textures = nullptr;
    e->tileRects = nullptr;
    return nullptr;
  }
  // pixels stays null, since a render target lives in its texture. The routines that copy or write
  // pixels turn it away by that null.
  e->inUse = 1;
  e->flags = e->loadFlags = flags;
  SetName(e, kRenderTargetImageName);
  e->width = e->stride = kScreenWidth;
  e->height = e->rows = kScreenHeight;
  e->sourceBpp = 32;
  e->tileCount = e->textureCount = 1;
  e->tileWidth = e->textureWidth = kScreenWidth;
  e->tileHeight = e->textureHeight = textureHeight;
  e->textures[0] = texture;
  e->tileRects[0] = PixelRect{0, 0, kScreenWidth, kScreenHeight};
  Report(e, outTextures, width, height, nullptr, tileCount, tileWidth, tileHeight);
  return e;
}

namespace {

GraphicImage* Recoloured(GraphicImage* src, int colourType) {
  // The treatment goes over the pixels as they are, so colours already changed are changed again.
  // Parts blended in earlier are kept, since the buffer is copied and no file is read.
  if (!src || !src->pixels || (src->flags & kImageMask)) return nullptr;
  GraphicImage* e = FirstFree();
  if (!e) return nullptr;
  const size_t n = static_cast<size_t>(src->stride) * src->rows;
  uint32_t* px = AllocImagePixels(n);
  if (!px) return nullptr;
  std::memcpy(px, src->pixels, n * 4);
  ApplyColourType(px, src->stride, src->rows, colourType);
  if (!Fill(e, src->loadFlags, src->name, px, src->width, src->height, src->sourceBpp, colourType)) return nullptr;
  return e;
}

}  // namespace

GraphicImage* CreateRecolouredImage(GraphicImage* entry, void** outKey, int colourType) {
  EnsurePool();
  platform::ScopedLock lock(g_GraphicPoolLock);
  GraphicImage* e = Recoloured(Usable(entry), colourType);
  if (e) Report(e, outKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  return e;
}

GraphicImage* CreateColourVariantImage(GraphicImage* entry, int colourType) {
  EnsurePool();
  platform::ScopedLock lock(g_GraphicPoolLock);
  GraphicImage* src = Usable(entry);
  if (!src) return nullptr;
  // A variant of a variant goes back to the plain image, so a change from sepia to mono treats the
  // normal colours and not the sepia ones.
  GraphicImage* plain = src->plain && src->plain->inUse ? src->plain : src;
  bool held = false;
  // A shared file image loaded in a colour type (a layer restored from a
  // save) has its normal colours in its file; nothing was blended onto it.
  if (plain == src && src->colourType != 0 && (src->flags & kImageShareable)) {
    // The load comes with a reference of its own, noted in held. Either the new variant takes it
    // over through plain, or it is released below.
    if (GraphicImage* loaded = LoadGraphicImage(src->loadFlags, src->name, {})) {
      plain = loaded;
      held = true;
    }
  }
  GraphicImage* e = Recoloured(plain, colourType);
  // A layer may hold the plain image at refCount 0, and its variant then raises it to 1. When the
  // variant is freed, Release brings the plain image back to 0 and the layer still has it.
  if (e && colourType != 0 && plain->colourType == 0) {
    e->plain = plain;
    if (!held) ++plain->refCount;
  } else if (held) {
    Release(plain);
  }
  return e;
}

// Returns the mask's bytes and not the entry; that pointer is the key for ReleaseGraphicImageByKey
// and FillGraphicImageRect.
uint8_t* LoadMaskImage(uint32_t packedSize, const char* name, int* width, int* height) {
  EnsurePool();
  platform::ScopedLock lock(g_GraphicPoolLock);
  GraphicImage* e = FirstFree();
  if (!e) return nullptr;
  int w = 0, h = 0;
  uint8_t* mask = nullptr;
  if (packedSize) {
    // Width sits in the upper 16 bits and height in the lower: 0x02000100 gives 512 by 256. Such a
    // mask starts with every byte at 255 and reads no file; name is then just its label.
    w = static_cast<int>(packedSize >> 16);
    h = static_cast<int>(packedSize & 0xFFFF);
    if (!ImageSizeAllowed(w, h)) return nullptr;
    mask = AllocImageBytes(static_cast<size_t>(w) * h);
    if (!mask) return nullptr;
    std::memset(mask, 255, static_cast<size_t>(w) * h);
  } else {
    if (!name) return nullptr;
    mask = ReadMaskFile(name, &w, &h);
    if (!mask) return nullptr;
  }
  e->inUse = 1;
  e->flags = e->loadFlags = kImageMask;
  SetName(e, name);
  // One byte a pixel in a field typed for 32-bit pixels: stride counts bytes here, so the 32-bit
  // routines have to test kImageMask first.
  e->pixels = reinterpret_cast<uint32_t*>(mask);
  e->width = e->stride = w;
  e->height = e->rows = h;
  e->sourceBpp = 8;
  if (width) *width = w;
  if (height) *height = h;
  return mask;
}

int AddRefGraphicImage(GraphicImage* entry) {
  platform::ScopedLock lock(g_GraphicPoolLock);
  GraphicImage* e = Usable(entry);
  if (!e) return 0;
  ++e->refCount;
  return 1;
}

void ReleaseGraphicImage(GraphicImage* entry) {
  platform::ScopedLock lock(g_GraphicPoolLock);
  GraphicImage* e = Usable(entry);
  if (e) Release(e);
}

void ReleaseGraphicImageByKey(const void* key) {
  if (!key) return;
  platform::ScopedLock lock(g_GraphicPoolLock);
  for (GraphicImage& e : g_GraphicPool) {
    // Both pointers are compared because the key is the texture array or the pixels, depending on
    // kImageTiled.
    if (e.inUse && (static_cast<const void*>(e.pixels) == key || static_cast<const void*>(e.textures) == key)) {
      Release(&e);
      return;
    }
  }
}

// Returns packed rows of exactly width pixels, without the border, in a buffer the caller frees
// with FreeImagePixels. It takes no pool lock itself.
uint32_t* CopyImagePixels(const GraphicImage* entry, int* width, int* height) {
  GraphicImage* e = Usable(entry);
  if (!e || !e->pixels || (e->flags & kImageMask)) return nullptr;
  uint32_t* out = AllocImagePixels(static_cast<size_t>(e->width) * e->height);
  if (!out) return nullptr;
  PixelBuffer in = Interior(*e);
  for (int y = 0; y < e->height; ++y) {
    std::memcpy(out + static_cast<size_t>(y) * e->width, in.pixels + static_cast<size_t>(y) * e->stride,
                static_cast<size_t>(e->width) * 4);
  }
  if (width) *width = e->width;
  if (height) *height = e->height;
  return out;
}

namespace {

// How an image's quads are cut: its tiles, or the one texture or render
// target that holds it all.
struct TilePlan {
  bool rt, bordered, whole;
  // step is how many image pixels one tile advances, two less than its texture for bordered tiles.
  int step, cols, count;
  float tw, th;
};

TilePlan PlanOf(const GraphicImage& e) {
  TilePlan p;
  p.rt = e.flags & kImageRenderTarget;
  p.bordered = Bordered(e);
  p.whole = !p.rt && e.textureCount == 1;
  const int s = e.tileWidth;
  p.step = p.rt ? s : (p.bordered ? s - 2 : s);
  // Rounded up for a partly filled last column: width 600 at step 254 gives 853 / 254 = 3. It has
  // to agree with the row-by-row order in which MakeTiles numbered the tiles.
  p.cols = p.rt ? 1 : (e.width + p.step - 1) / p.step;
  p.count = p.rt || p.whole ? 1 : e.tileCount;
  p.tw = static_cast<float>(e.textureWidth);
  p.th = static_cast<float>(e.textureHeight);
  return p;
}

// The quad of tile i clipped, in image coordinates minus (sx, sy); false
// (and an empty quad at the tile's corner) when nothing of it is left.
bool TileQuad(const GraphicImage& e, const TilePlan& p, int i, int sx, int sy, const PixelRect& clip, ImageQuad* quad,
              ImageQuad* uv) {
  PixelRect tile;
  if (p.rt) {
    tile = PixelRect{0, 0, e.tileWidth, e.tileHeight};
  } else if (p.whole) {
    tile = PixelRect{0, 0, e.width, e.height};
  } else {
    // With three columns and step 254, tile 4 is column 1 of row 1 and starts at (254, 254).
    const int left = (i % p.cols) * p.step, top = (i / p.cols) * p.step;
    tile = PixelRect{left, top, left + p.step, top + p.step};
    if (tile.right > e.width) tile.right = e.width;
    if (tile.bottom > e.height) tile.bottom = e.height;
  }
  PixelRect r{tile.left > clip.left ? tile.left : clip.left, tile.top > clip.top ? tile.top : clip.top,
              tile.right < clip.right ? tile.right : clip.right, tile.bottom < clip.bottom ? tile.bottom : clip.bottom};
  const bool visible = r.left < r.right && r.top < r.bottom;
  if (!visible) r = PixelRect{tile.left, tile.top, tile.left, tile.top};
  const float xs[4] = {static_cast<float>(r.left), static_cast<float>(r.right), static_cast<float>(r.left),
                       static_cast<float>(r.right)};
  const float ys[4] = {static_cast<float>(r.top), static_cast<float>(r.top), static_cast<float>(r.bottom),
                       static_cast<float>(r.bottom)};
  // The border takes texture column 0, so image pixels begin one later. In a 256-pixel tile at
  // left 254, x = 254 maps to 1/256 and the far edge 508 to 255/256.
  const float shift = p.bordered && !p.rt ? 1.0f : 0.0f;
  for (int k = 0; k < 4; ++k) {
    if (quad) {
      quad->x[k] = xs[k] - static_cast<float>(sx);
      quad->y[k] = ys[k] - static_cast<float>(sy);
    }
    if (uv) {
      uv->x[k] = (xs[k] - static_cast<float>(tile.left) + shift) / p.tw;
      uv->y[k] = (ys[k] - static_cast<float>(tile.top) + shift) / p.th;
    }
  }
  return visible;
}

GraphicImage* TiledImage(const GraphicImage* entry) {
  GraphicImage* e = Usable(entry);
  return e && (e->flags & kImageTiled) && e->tileCount > 0 ? e : nullptr;
}

}  // namespace

int PlanImageQuads(const GraphicImage* entry, int sx, int sy, const PixelRect& clip, int* drawn, ImageQuad* quads,
                   ImageQuad* uvs, int capacity, int* tiles) {
  GraphicImage* e = TiledImage(entry);
  if (!e) return 0;
  const TilePlan p = PlanOf(*e);
  // More tiles than entries (a picture larger than the device's largest
  // texture): only those that meet the clip get one, or a part of the
  // picture far from its first tiles would never be drawn.
  const bool onlyMet = p.count > capacity;
  int n = 0;
  for (int i = 0; i < p.count && n < capacity; ++i) {
    ImageQuad quad, uv;
    const bool visible = TileQuad(*e, p, i, sx, sy, clip, &quad, &uv);
    if (onlyMet && !visible) continue;
    // When every tile has an entry, entry n is tile n, and one outside the clip keeps its place
    // with drawn at 0. Otherwise the entries are packed, and tiles tells which tile each one
    // shows.
    if (drawn) drawn[n] = visible ? 1 : 0;
    if (tiles) tiles[n] = i;
    if (quads) quads[n] = quad;
    if (uvs) uvs[n] = uv;
    ++n;
  }
  return onlyMet ? n : p.count;
}

bool PlanImageTile(const GraphicImage* entry, int tile, int sx, int sy, const PixelRect& clip, ImageQuad* quad,
                   ImageQuad* uv) {
  GraphicImage* e = TiledImage(entry);
  if (!e) return false;
  const TilePlan p = PlanOf(*e);
  // Takes a tile number as PlanImageQuads gives it in tiles. A tile outside the clip gives false
  // like a bad number, but its empty quad is still written.
  return tile >= 0 && tile < p.count && TileQuad(*e, p, tile, sx, sy, clip, quad, uv);
}

void FillGraphicImageRect(const void* key, int x, int y, int width, int height, uint8_t value) {
  if (!key) return;
  platform::ScopedLock lock(g_GraphicPoolLock);
  for (GraphicImage& e : g_GraphicPool) {
    if (!e.inUse || (static_cast<const void*>(e.pixels) != key && static_cast<const void*>(e.textures) != key))
      continue;
    // Byte rows of the image width: meaningful for 8-bit masks only.
    if ((e.flags & kImageShareable) || !(e.flags & kImageMask) || !e.pixels) return;
    int sx = 0, sy = 0;
    // INT_MAX leaves the source unbounded, so the rectangle is clipped against the mask alone.
    if (!ClipBlockCopy(e.width, e.height, x, y, INT_MAX, INT_MAX, sx, sy, width, height)) return;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(e.pixels);
    for (int row = y; row < y + height; ++row)
      std::memset(bytes + static_cast<size_t>(row) * e.width + x, value, static_cast<size_t>(width));
    return;
  }
}

void CopyImageRect(GraphicImage* destination, int x, int y, int width, int height, const GraphicImage* source, int sx,
                   int sy) {
  platform::ScopedLock lock(g_GraphicPoolLock);
  GraphicImage* d = WritableImage(destination);
  GraphicImage* s = Usable(source);
  if (!d || !s || !s->pixels || (s->flags & kImageMask)) return;
  if (!ClipBlockCopy(d->width, d->height, x, y, s->width, s->height, sx, sy, width, height)) return;
  PixelBuffer to = Interior(*d), from = Interior(*s);
  for (int row = 0; row < height; ++row) {
    // memmove, since source and destination may be the same image and the two pieces of a row may
    // overlap.
    std::memmove(to.pixels + static_cast<size_t>(y + row) * d->stride + x,
                 from.pixels + static_cast<size_t>(sy + row) * s->stride + sx, static_cast<size_t>(width) * 4);
  }
  RefreshAfterWrite(d, x, y, width, height);
}

void WritePixelsToImage(GraphicImage* destination, int x, int y, int width, int height, const uint32_t* argb, int sx,
                        int sy, int sourcePitch) {
  platform::ScopedLock lock(g_GraphicPoolLock);
  GraphicImage* d = WritableImage(destination);
  if (!d || (argb && sourcePitch <= 0)) return;
  // The caller's array has no known size: only its start bounds the source.
  if (!ClipBlockCopy(d->width, d->height, x, y, INT_MAX, INT_MAX, sx, sy, width, height)) return;
  PixelBuffer to = Interior(*d);
  for (int row = 0; row < height; ++row) {
    uint32_t* dst = to.pixels + static_cast<size_t>(y + row) * d->stride + x;
    if (argb) {
      // sourcePitch is in bytes: at a pitch of 400, sy = 2 and sx = 3 start 812 bytes in.
      const uint8_t* src = reinterpret_cast<const uint8_t*>(argb) +
                           static_cast<size_t>(sy + row) * static_cast<size_t>(sourcePitch) +
                           static_cast<size_t>(sx) * 4;
      std::memcpy(dst, src, static_cast<size_t>(width) * 4);
    } else {
      std::memset(dst, 0, static_cast<size_t>(width) * 4);
    }
  }
  RefreshAfterWrite(d, x, y, width, height);
}

void BlendImageRect(GraphicImage* destination, int x, int y, int width, int height, const GraphicImage* source, int sx,
                    int sy, int mode) {
  platform::ScopedLock lock(g_GraphicPoolLock);
  GraphicImage* d = WritableImage(destination);
  GraphicImage* s = Usable(source);
  if (!d || !s || !s->pixels || (s->flags & kImageMask) || mode < 0 || mode > 12) return;
  if (!ClipBlockCopy(d->width, d->height, x, y, s->width, s->height, sx, sy, width, height)) return;
  BlendPixels(Interior(*d), x, y, Interior(*s), sx, sy, width, height, mode);
  // Gets the clipped rectangle, so just the tiles the blend could have touched are uploaded again.
  RefreshAfterWrite(d, x, y, width, height);
}

void ExtendImageBorder(GraphicImage* entry, const PixelRect& rect) {
  GraphicImage* e = Usable(entry);
  if (!e || !e->pixels || !Bordered(*e)) return;
  const int w = e->width, h = e->height;
  const int left = rect.left < 0 ? 0 : rect.left, top = rect.top < 0 ? 0 : rect.top;
  const int right = rect.right > w ? w : rect.right, bottom = rect.bottom > h ? h : rect.bottom;
  if (left >= right || top >= bottom) return;
  uint32_t* px = e->pixels;
  const size_t s = static_cast<size_t>(e->stride);
  // Buffer coordinates are image coordinates plus one.
  for (int y = top + 1; y <= bottom; ++y) {
    if (left == 0) px[y * s] = px[y * s + 1];
    if (right == w) px[y * s + w + 1] = px[y * s + w];
  }
  // The side columns are done before the top and bottom rows, whose range takes in columns 0 and w
  // + 1 when the rectangle reaches those edges. The corners are thus copied from renewed side
  // pixels; the other order would leave old corners.
  const int from = left == 0 ? 0 : left + 1;
  const int to = right == w ? w + 2 : right + 1;
  for (int bx = from; bx < to; ++bx) {
    if (top == 0) px[bx] = px[s + bx];
    if (bottom == h) px[(h + 1) * s + bx] = px[h * s + bx];
  }
}

void DropPoolTextures() {
  platform::ScopedLock lock(g_GraphicPoolLock);
  for (GraphicImage& e : g_GraphicPool) {
    if (!e.inUse || !(e.flags & kImageTiled) || !e.textures) continue;
    for (int i = 0; i < e.textureCount; ++i) {
      ReleaseDisplayTexture(e.textures[i]);
      // The array and the pixel buffer stay, so keys already handed out remain valid. The null
      // marks what RestorePoolTextures has to make again.
      e.textures[i] = nullptr;
    }
  }
}

bool RestorePoolTextures() {
  platform::ScopedLock lock(g_GraphicPoolLock);
  for (GraphicImage& e : g_GraphicPool) {
    if (!e.inUse || !(e.flags & kImageTiled) || !e.textures) continue;
    const bool rt = e.flags & kImageRenderTarget;
    bool made = false;
    for (int i = 0; i < e.textureCount; ++i) {
      if (e.textures[i]) continue;
      e.textures[i] = rt ? CreateRenderTargetTexture(e.textureWidth, e.textureHeight) : NewTexture(e);
      if (!e.textures[i]) return false;
      made = true;
    }
    // A render target has no pixel buffer to be filled from, so it comes back without its old
    // contents and must be drawn anew.
    if (made && !rt && !UploadAll(&e)) return false;
  }
  return true;
}
