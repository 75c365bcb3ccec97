// Transition plug-ins. The host makes and owns every buffer; a plug-in sees
// pixels in memory, host textures by handle and a small table of drawing
// helpers, never the device itself.
#include "effects/transition_plugins.h"

#include <cstring>
#include <new>

#include "base/base_paths.h"
#include "base/frame_clock.h"
#include "core/capacities.h"
#include "effects/transitions.h"
#include "graphics/display_pixels.h"
#include "graphics/draw_mode.h"
#include "graphics/frame_renderer.h"
#include "graphics/screen_map.h"
#include "platform/dynlib.h"
#include "platform/gl_device.h"
#include "platform/gl_textures.h"
#include "platform/message_box.h"
#include "system_data/system_variables.h"
#include "vm/variable_banks.h"

namespace gpu = platform::gpu;

EffectPluginSlot g_EffectPluginSlots[kEffectPluginSlots];
// Points into g_EffectPluginSlots from StartEffectPlugin until EndEffectPlugin or a reset of that
// slot, and is null otherwise. DrawEffectPluginFrame and EffectPluginSetTiles take no slot
// argument and find theirs here.
EffectPluginSlot* g_ActiveEffectPlugin = nullptr;

namespace {

// The plug-ins' frame is the game screen.
static_assert(KESTO_FX_WIDTH == kScreenWidth && KESTO_FX_HEIGHT == kScreenHeight);
constexpr size_t kFramePixels = static_cast<size_t>(kScreenWidth) * kScreenHeight;
// The three tables of kinds are in order of preference: NegotiateEffectPluginMode walks them from
// left to right and keeps the first accepted combination, so reordering entries changes the mode
// that is picked.
constexpr uint32_t kSourceKinds[] = {KESTO_FX_SOURCE_BACKBUFFER, KESTO_FX_SOURCE_TILES, KESTO_FX_SOURCE_SURFACE,
                                     KESTO_FX_SOURCE_MEMORY};
constexpr uint32_t kSource2Kinds[] = {KESTO_FX_SOURCE2_TILES, KESTO_FX_SOURCE2_SURFACE, KESTO_FX_SOURCE2_MEMORY};
constexpr uint32_t kDestinationKinds[] = {KESTO_FX_DEST_DEVICE, KESTO_FX_DEST_TILES, KESTO_FX_DEST_SURFACE,
                                          KESTO_FX_DEST_MEMORY};
// A plug-in that keeps asking for more is heard this many times at most.
constexpr int kMaxInfoPasses = 16;
constexpr char kErrorCaption[] = "error message";
constexpr char kNoCapsText[] = "The plug-in has no GetCaps entry point.";

// Static storage, because AdvInfo is handed this address itself and the array has to outlive the
// call. The query callback copies the values out instead.
int32_t g_ScreenInfo[6];

// The symbol is looked up at each use and the pointer is not stored, since a module without
// KESTO_FX_KEEP_LOADED is closed between transitions and an old address would dangle. With no
// module open the result is null, so callers test it.
template <typename Fn>
Fn Export(const EffectPluginSlot& s, const char* name) {
  return s.module ? reinterpret_cast<Fn>(platform::FindDynLibSymbol(s.module, name)) : nullptr;
}

void UnloadModule(EffectPluginSlot& s) {
  if (s.module) platform::CloseDynLib(s.module);
  s.module = nullptr;
}

// Does nothing when the module is already open. An empty dllName marks a slot without a plug-in;
// otherwise the name stays after UnloadModule, which lets a later call open the library again.
bool LoadEffectPluginLibrary(EffectPluginSlot& s) {
  if (s.module) return true;
  if (s.dllName[0] == '\0') return false;
  s.module = platform::OpenDynLib(g_BaseDir, s.dllName);
  return s.module != nullptr;
}

// Tile kinds of each role by its bit group.
bool IsTileKind(uint32_t kind) {
  return kind == KESTO_FX_SOURCE_TILES || kind == KESTO_FX_SOURCE2_TILES || kind == KESTO_FX_DEST_TILES;
}
bool IsMemoryKind(uint32_t kind) {
  return kind == KESTO_FX_SOURCE_MEMORY || kind == KESTO_FX_SOURCE2_MEMORY || kind == KESTO_FX_DEST_MEMORY;
}
// The back-buffer source counts as a surface: the plug-in gets a KestoFxSurface over host memory
// that CopyFrameInto fills, not the back buffer itself.
bool IsSurfaceKind(uint32_t kind) {
  return kind == KESTO_FX_SOURCE_SURFACE || kind == KESTO_FX_SOURCE2_SURFACE || kind == KESTO_FX_DEST_SURFACE ||
         kind == KESTO_FX_SOURCE_BACKBUFFER;
}

// Only the textures go; the rectangles and the block stay. The nulled pointers tell
// CreateTileTextures which textures to make again, which the device reset relies on.
void ReleaseTileTextures(TileArray* a) {
  if (!a) return;
  for (int i = 0; i < a->count; ++i) {
    ReleaseDisplayTexture(reinterpret_cast<DisplayTexture*>(a->tiles[i].texture));
    a->tiles[i].texture = nullptr;
  }
}

// Textures are released first because their handles live inside the block. One delete covers
// header and tiles, as CopyTileArray allocates them together, and the reference leaves the
// caller's pointer null.
void FreeTileArray(TileArray*& a) {
  ReleaseTileTextures(a);
  if (a) ::operator delete(a);
  a = nullptr;
}

// A copy of the header and tiles in one block, the tiles right after it.
TileArray* CopyTileArray(const TileArray& from) {
  // The count can come from a plug-in, so it is checked before it is used to size the block and to
  // read the source tiles.
  if (from.count < 1 || from.count > kEffectPluginMaxTiles || !from.tiles) return nullptr;
  const size_t bytes = sizeof(TileArray) + sizeof(KestoFxTile) * static_cast<size_t>(from.count);
  void* block = ::operator new(bytes, std::nothrow);
  if (!block) return nullptr;
  auto* a = static_cast<TileArray*>(block);
  a->count = from.count;
  a->textureSize = from.textureSize;
  a->tiles = reinterpret_cast<KestoFxTile*>(a + 1);
  for (int i = 0; i < from.count; ++i) {
    a->tiles[i] = from.tiles[i];
    // Texture handles are not taken over from the source array: the host releases what it finds
    // here, so it must hold only textures that CreateTileTextures made.
    a->tiles[i].texture = nullptr;
  }
  return a;
}

// The built-in tiles: 5 x 3 textures of 256 over the whole screen, the last
// row 208 pixels high.
TileArray* TemplateTiles() {
  KestoFxTile tiles[15];
  for (int i = 0; i < 15; ++i) {
    // For i = 12, x is 512 and y is 512; 512 + 256 passes 720, so h becomes 208 and bottomV 208 /
    // 256 = 0.8125, which keeps the unused lower rows of the texture off the screen.
    const int x = (i % 5) * 256, y = (i / 5) * 256, h = y + 256 > kScreenHeight ? kScreenHeight - y : 256;
    tiles[i] = KestoFxTile{nullptr, x, y, x + 256, y + h, 0, 0, 256, h, 0.0f, 1.0f, 0.0f, h / 256.0f};
  }
  return CopyTileArray(TileArray{15, 256, tiles});
}

// A power of two shares no bit with the number below it: 256 & 255 is 0, while 48 & 47 is 32 and
// is refused.
bool ValidTextureSize(uint32_t size) { return size >= 16 && size <= 1024 && (size & (size - 1)) == 0; }

bool CreateTileTextures(TileArray* a) {
  if (!a || !ValidTextureSize(a->textureSize)) return false;
  for (int i = 0; i < a->count; ++i) {
    // Existing textures are kept, so a repeated call only fills gaps. After a failure the textures
    // made so far stay in the array, and the callers end the plug-in, which releases them.
    if (a->tiles[i].texture) continue;
    DisplayTexture* t = CreateSquareTexture(static_cast<int>(a->textureSize), 1);
    if (!t) return false;
    a->tiles[i].texture = reinterpret_cast<KestoFxTexture*>(t);
  }
  return true;
}

// The handle points at a member of the same buffer, so an EffectPluginBuffer must stay where it is
// while a plug-in holds the handle.
void SetSurface(EffectPluginBuffer& b) {
  b.surface = KestoFxSurface{kScreenWidth, kScreenHeight, KESTO_FX_PITCH, b.pixels};
  b.handle = &b.surface;
}

// Drawing helpers of the device destination.
void FxSetDrawMode(uint32_t word) { SetDrawMode(word); }
void FxBindTexture(KestoFxTexture* t) { BindTexture(reinterpret_cast<DisplayTexture*>(t)); }
void FxDrawStrip(const KestoFxVertex* v, int32_t count) {
  static_assert(sizeof(KestoFxVertex) == sizeof(ScreenVertex));
  // A strip of n vertices has n - 2 triangles, so 4 vertices give 2. Below 3 the unsigned count
  // would be zero or wrap to a huge number.
  if (v && count >= 3)
    gpu::DrawPrimitiveUP(gpu::kTriangleStrip, static_cast<uint32_t>(count - 2), v, sizeof(KestoFxVertex));
}
KestoFxDevice g_FxDevice{sizeof(KestoFxDevice), 0, 0, &FxSetDrawMode, &FxBindTexture, &FxDrawStrip};

float MapX(int32_t x) { return MapPixelXToScreen(x); }
float MapY(int32_t y) { return MapPixelYToScreen(y); }

void FillScreenInfo() {
  g_ScreenInfo[0] = static_cast<int32_t>(g_BackBufferWidth);
  g_ScreenInfo[1] = static_cast<int32_t>(g_BackBufferHeight);
  g_ScreenInfo[2] = kScreenWidth;
  g_ScreenInfo[3] = kScreenHeight;
  g_ScreenInfo[4] = static_cast<int32_t>(g_ScreenOffsetX);
  g_ScreenInfo[5] = static_cast<int32_t>(g_ScreenOffsetY);
}

// Makes the storage for b.kind and sets b.handle, the pointer later passed to Start or DrawFrame.
// Storage that is already there is reused; a kind outside the known groups, 0 included, fails.
bool AllocBuffer(EffectPluginBuffer& b) {
  if (IsMemoryKind(b.kind) || IsSurfaceKind(b.kind)) {
    // The trailing parentheses zero the pixels, so parts of a destination that the plug-in leaves
    // untouched start as transparent black and not as random memory.
    if (!b.pixels) b.pixels = new (std::nothrow) uint32_t[kFramePixels]();
    if (!b.pixels) return false;
    if (IsMemoryKind(b.kind)) {
      b.handle = b.pixels;
    } else {
      SetSurface(b);
    }
    return true;
  }
  if (IsTileKind(b.kind)) {
    // Tiles that the plug-in supplied through EffectPluginSetTiles during the AdvInfo exchange are
    // already here and take the place of the built-in layout.
    if (!b.tiles) b.tiles = TemplateTiles();
    if (!CreateTileTextures(b.tiles)) return false;
    b.handle = b.tiles;
    return true;
  }
  if (b.kind == KESTO_FX_DEST_DEVICE) {
    g_FxDevice.width = static_cast<int32_t>(g_BackBufferWidth);
    g_FxDevice.height = static_cast<int32_t>(g_BackBufferHeight);
    b.handle = &g_FxDevice;
    return true;
  }
  return false;
}

void FreeBuffer(EffectPluginBuffer& b) {
  delete[] b.pixels;
  b.pixels = nullptr;
  FreeTileArray(b.tiles);
  b.handle = nullptr;
  b.surface = KestoFxSurface{};
}

void FreeEffectPluginBuffers(EffectPluginSlot& s) {
  for (EffectPluginBuffer& b : s.buffers) FreeBuffer(b);
}

// Buffers and module have to be released before the blank slot is assigned, since that assignment
// overwrites the only pointers to them.
void ResetEffectPluginSlot(EffectPluginSlot& s) {
  if (&s == g_ActiveEffectPlugin) g_ActiveEffectPlugin = nullptr;
  FreeEffectPluginBuffers(s);
  UnloadModule(s);
  s = EffectPluginSlot{};
}

bool AllocEffectPluginBuffers(EffectPluginSlot& s) {
  // Buffer indices 0, 1 and 2 are source, second source and destination, the same numbering as the
  // `which` argument of EffectPluginSetTiles.
  s.buffers[0].kind = s.sourceKind;
  s.buffers[1].kind = s.source2Kind;
  s.buffers[2].kind = s.destinationKind;
  for (EffectPluginBuffer& b : s.buffers) {
    if (!AllocBuffer(b)) return false;
  }
  return true;
}

// The frame just drawn into the back buffer, into a buffer of its kind.
bool CopyFrameInto(EffectPluginBuffer& b) {
  // The storage decides the route: memory and surface kinds are read back into pixels, while tiles
  // are filled by copies from the back buffer to their textures.
  if (b.pixels) {
    CaptureBackBuffer();
    return ReadCapturedPixels(b.pixels, 0, 0, kScreenWidth, kScreenHeight, KESTO_FX_PITCH);
  }
  if (b.tiles) {
    gpu::Surface* back = gpu::GetBackBuffer();
    if (!back) return false;
    for (int i = 0; i < b.tiles->count; ++i) {
      const KestoFxTile& t = b.tiles->tiles[i];
      gpu::Surface* level = gpu::GetSurfaceLevel(reinterpret_cast<DisplayTexture*>(t.texture));
      if (!level) continue;
      // The screen rectangle is used as it stands, without MapPixelXToScreen, which fits frames
      // rendered with kUnmapped. A tile of the built-in last row copies 256 x 208 pixels into the
      // top of its texture.
      const gpu::GpuRect src{t.screenLeft, t.screenTop, t.screenRight, t.screenBottom};
      const gpu::GpuRect dst{t.textureLeft, t.textureTop, t.textureRight, t.textureBottom};
      gpu::StretchRect(back, &src, level, &dst);
    }
    return true;
  }
  return false;
}

void ExchangeEffectPluginInfo(EffectPluginSlot& s) {
  auto advInfo = Export<KestoFxAdvInfoFn>(s, "AdvInfo");
  if (!advInfo) return;
  FillScreenInfo();
  // Only the four known requests count; each pass answers one of them.
  uint32_t bits = advInfo(0, nullptr) & 0xFu;
  // A request bit is cleared before its call, so the answer may set it again; the pass limit ends
  // such a loop. With bits 0x5, bank 1 is sent and 0x4 remains; an answer of 0x8 makes it 0xC, so
  // the screen array and then the query function follow.
  for (int pass = 0; bits != 0 && pass < kMaxInfoPasses; ++pass) {
    uint32_t answer = 0;
    if (bits & KESTO_FX_INFO_BANK1) {
      bits &= ~KESTO_FX_INFO_BANK1;
      answer = advInfo(KESTO_FX_INFO_BANK1, g_VarBank1);
    } else if (bits & KESTO_FX_INFO_BANK2) {
      bits &= ~KESTO_FX_INFO_BANK2;
      answer = advInfo(KESTO_FX_INFO_BANK2, g_VarBank2);
    } else if (bits & KESTO_FX_INFO_SCREEN) {
      bits &= ~KESTO_FX_INFO_SCREEN;
      answer = advInfo(KESTO_FX_INFO_SCREEN, g_ScreenInfo);
    } else {
      bits &= ~KESTO_FX_INFO_QUERY;
      answer = advInfo(KESTO_FX_INFO_QUERY, reinterpret_cast<void*>(&EffectPluginQuery));
    }
    bits |= answer & 0xFu;
  }
}

bool NegotiateEffectPluginMode(EffectPluginSlot& s) {
  if (!LoadEffectPluginLibrary(s)) return false;
  auto setMode = Export<KestoFxSetModeFn>(s, "SetMode");
  if (!setMode) return false;
  // Destinations form the outer loop, so a preferred destination outweighs a preferred source.
  // Kinds missing from caps are skipped, and the first SetMode answer of 0 fixes all three kinds
  // in the slot. With caps of 0 nothing is tried and the result is false.
  for (uint32_t dest : kDestinationKinds) {
    if (!(s.caps & dest)) continue;
    for (uint32_t src : kSourceKinds) {
      if (!(s.caps & src)) continue;
      bool nextDestination = false;
      for (uint32_t src2 : kSource2Kinds) {
        if (!(s.caps & src2)) continue;
        const uint32_t answer = setMode(src, src2, dest);
        if (answer == 0) {
          s.sourceKind = src;
          s.source2Kind = src2;
          s.destinationKind = dest;
          return true;
        }
        if (answer == src) {
          nextDestination = true;
          break;
        }
        if (answer == dest) break;
      }
      if (nextDestination) break;
    }
  }
  return false;
}

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < kEffectPluginSlots; }

}  // namespace

// What `out` must point to depends on the code: room for one pointer in most cases, but a whole
// int32_t[6] for KESTO_FX_QUERY_SCREEN. A null `out` or an unknown code answers -1 and writes
// nothing.
extern "C" int32_t EffectPluginQuery(uint32_t code, void* out) {
  if (!out) return -1;
  switch (code) {
    case KESTO_FX_QUERY_DEVICE: *static_cast<KestoFxDevice**>(out) = &g_FxDevice; return 0;
    case KESTO_FX_QUERY_BANK1: *static_cast<int32_t**>(out) = g_VarBank1; return 0;
    case KESTO_FX_QUERY_BANK2: *static_cast<int32_t**>(out) = g_VarBank2; return 0;
    case KESTO_FX_QUERY_SCREEN:
      FillScreenInfo();
      std::memcpy(out, g_ScreenInfo, sizeof g_ScreenInfo);
      return 0;
    case KESTO_FX_QUERY_MAP_X: *static_cast<KestoFxMapFn*>(out) = &MapX; return 0;
    case KESTO_FX_QUERY_MAP_Y: *static_cast<KestoFxMapFn*>(out) = &MapY; return 0;
    case KESTO_FX_QUERY_SET_TILES: *static_cast<KestoFxSetTilesFn*>(out) = &EffectPluginSetTiles; return 0;
    default: return -1;
  }
}

extern "C" int32_t EffectPluginSetTiles(uint32_t which, const TileArray* tiles) {
  EffectPluginSlot* s = g_ActiveEffectPlugin;
  if (!s || !tiles || which > 2) return 0;
  static const uint32_t kKinds[3] = {KESTO_FX_SOURCE_TILES, KESTO_FX_SOURCE2_TILES, KESTO_FX_DEST_TILES};
  const uint32_t kinds[3] = {s->sourceKind, s->source2Kind, s->destinationKind};
  // A role accepts tiles only if SetMode settled on the tile kind for it; otherwise its handle
  // would no longer match the kind the plug-in expects.
  if (kinds[which] != kKinds[which] || !ValidTextureSize(tiles->textureSize)) return 0;
  // The copy is made before the old array is freed, so a failed copy leaves the buffer as it was.
  // The new tiles have no textures until CreateTileTextures runs, which StartEffectPlugin reaches
  // after the AdvInfo exchange.
  TileArray* copy = CopyTileArray(*tiles);
  if (!copy) return 0;
  EffectPluginBuffer& b = s->buffers[which];
  FreeTileArray(b.tiles);
  b.tiles = copy;
  b.handle = copy;
  return 1;
}

void ClearEffectPlugins() {
  for (EffectPluginSlot& s : g_EffectPluginSlots) s = EffectPluginSlot{};
  g_ActiveEffectPlugin = nullptr;
}

// Returns 1 once the library has opened, its version matches and a mode is agreed. The slot's
// former plug-in is dropped first, so a failed load leaves the slot empty and does not bring the
// old one back.
int LoadEffectPlugin(int32_t slot, const char* name) {
  if (!ValidSlot(slot) || !name) return 0;
  EffectPluginSlot& s = g_EffectPluginSlots[slot];
  ResetEffectPluginSlot(s);
  const size_t n = std::strlen(name);
  // A name as long as the array would leave no room for the terminator, which the copy of n + 1
  // bytes includes.
  if (n == 0 || n >= sizeof s.dllName) return 0;
  std::memcpy(s.dllName, name, n + 1);
  if (!LoadEffectPluginLibrary(s)) {
    ResetEffectPluginSlot(s);
    return 0;
  }
  auto version = Export<KestoFxGetDllVersionFn>(s, "GetDllVersion");
  if (!version || version() != KESTO_FX_VERSION) {
    ResetEffectPluginSlot(s);
    return 0;
  }
  if (auto caps = Export<KestoFxGetCapsFn>(s, "GetCaps")) {
    s.caps = caps();
  } else {
    // Loading goes on with caps still 0, so the negotiation below finds no kind to try and the
    // load fails after the message.
    platform::MessageBox(0, kNoCapsText, kErrorCaption, MB_OK | MB_ICONERROR);
  }
  if (!NegotiateEffectPluginMode(s)) {
    ResetEffectPluginSlot(s);
    return 0;
  }
  // The name, caps and agreed kinds remain in the slot, which is all StartEffectPlugin needs to
  // open the library again.
  if (!(s.caps & KESTO_FX_KEEP_LOADED)) UnloadModule(s);
  return 1;
}

int32_t StartEffectPlugin(int32_t slot, int32_t durationMs, uint32_t flags) {
  if (!ValidSlot(slot) || !g_GraphicsReady) return 0;
  EffectPluginSlot& s = g_EffectPluginSlots[slot];
  if (!LoadEffectPluginLibrary(s)) return 0;
  auto setMode = Export<KestoFxSetModeFn>(s, "SetMode");
  if (!setMode) return 0;
  // The module may have been opened afresh just now and know nothing of the earlier negotiation,
  // so the kinds agreed at load are sent again.
  setMode(s.sourceKind, s.source2Kind, s.destinationKind);
  // EndEffectPlugin works on the global pointer, so another slot's transition must be ended before
  // that pointer is replaced.
  if (g_ActiveEffectPlugin && g_ActiveEffectPlugin != &s) EndEffectPlugin();
  // Set before the exchange because the plug-in may call EffectPluginSetTiles from inside AdvInfo,
  // and because the failure paths below clean up through EndEffectPlugin.
  g_ActiveEffectPlugin = &s;
  ExchangeEffectPluginInfo(s);
  if (!AllocEffectPluginBuffers(s)) {
    EndEffectPlugin();
    return 0;
  }
  // Each frame has to be copied out before the next RenderFrame draws over it. The saved state,
  // the old scene, comes second, so it is the last one drawn before Start.
  RenderFrame(kHoldFrame, kCurrentState, kUnmapped);
  if (!CopyFrameInto(s.buffers[1])) {
    EndEffectPlugin();
    return 0;
  }
  RenderFrame(kHoldFrame, kSavedState, kUnmapped);
  if (!CopyFrameInto(s.buffers[0])) {
    EndEffectPlugin();
    return 0;
  }
  auto start = Export<KestoFxStartFn>(s, "Start");
  if (!start || start(s.buffers[0].handle, s.buffers[1].handle, static_cast<uint32_t>(durationMs)) != 0) {
    EndEffectPlugin();
    return 0;
  }
  // The transition state is written only after Start has answered 0, so a refused start does not
  // leave it naming a plug-in that has ended.
  g_Transition.kind = kTransitionPlugin;
  g_Transition.duration = durationMs;
  s.duration = durationMs;
  if (flags & kTransitionFlagResync) ResyncFrameClock();
  return static_cast<int32_t>(GetFrameTime());
}

// Returns 1 when the transition is over or cannot go on, and 0 while more frames are due.
int DrawEffectPluginFrame(int32_t startTime, int32_t now) {
  EffectPluginSlot* s = g_ActiveEffectPlugin;
  if (!s) return 1;
  auto drawFrame = Export<KestoFxDrawFrameFn>(*s, "DrawFrame");
  if (!drawFrame) return 1;
  // Unsigned subtraction stays right when the clock wraps: a start of -6 and a present time of 10
  // give 16.
  const uint32_t elapsed = static_cast<uint32_t>(now) - static_cast<uint32_t>(startTime);
  EffectPluginBuffer& dest = s->buffers[2];
  switch (s->destinationKind) {
    case KESTO_FX_DEST_MEMORY:
    case KESTO_FX_DEST_SURFACE:
      // The plug-in writes to memory before the scene is opened, so finishing here leaves no scene
      // to close. The tile and device cases call it inside the scene and must end the scene on
      // each path.
      if (drawFrame(dest.handle, elapsed) != 0) return 1;
      UploadFrameToNewTiles(dest.pixels, KESTO_FX_PITCH);
      BeginSceneAndClear();
      SetDrawMode(kDrawModeTextured);
      DrawScreenTiles(false);
      EndSceneWithOverlays(kWithOverlays);
      return 0;
    case KESTO_FX_DEST_TILES: {
      BeginSceneAndClear();
      SetDrawMode(0);
      BindTexture(nullptr);
      if (drawFrame(dest.handle, elapsed) != 0) {
        EndSceneWithOverlays(kNoOverlays);
        return 1;
      }
      for (int i = 0; dest.tiles && i < dest.tiles->count; ++i) {
        const KestoFxTile& t = dest.tiles->tiles[i];
        // Tile rectangles are in game pixels and are mapped edge by edge, so neighbours meet
        // without a gap: the right edge of one tile and the left edge of the next are both 256 and
        // map to the same place.
        const float x0 = MapPixelXToScreen(t.screenLeft), x1 = MapPixelXToScreen(t.screenRight);
        const float y0 = MapPixelYToScreen(t.screenTop), y1 = MapPixelYToScreen(t.screenBottom);
        const ScreenVertex v[4] = {{x0, y0, 0, 1, 0xFFFFFFFFu, 0, t.leftU, t.topV},
                                   {x1, y0, 0, 1, 0xFFFFFFFFu, 0, t.rightU, t.topV},
                                   {x0, y1, 0, 1, 0xFFFFFFFFu, 0, t.leftU, t.bottomV},
                                   {x1, y1, 0, 1, 0xFFFFFFFFu, 0, t.rightU, t.bottomV}};
        BindTexture(reinterpret_cast<DisplayTexture*>(t.texture));
        gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, v, sizeof(ScreenVertex));
      }
      EndSceneWithOverlays(kWithOverlays);
      return 0;
    }
    case KESTO_FX_DEST_DEVICE: {
      BeginSceneAndClear();
      SetDrawMode(0);
      BindTexture(nullptr);
      const uint32_t done = drawFrame(dest.handle, elapsed);
      // The plug-in may have left any state behind: the host's own caches
      // start over.
      SetDrawMode(kDrawModeReset);
      BindTexture(nullptr);
      EndSceneWithOverlays(done ? kNoOverlays : kWithOverlays);
      return done ? 1 : 0;
    }
    default: return 1;
  }
}

// End runs while the buffers still exist, since the plug-in may hold pointers into them until
// then; the module is closed after that. With no active plug-in nothing happens.
void EndEffectPlugin() {
  EffectPluginSlot* s = g_ActiveEffectPlugin;
  if (!s) return;
  if (auto end = Export<KestoFxEndFn>(*s, "End")) end();
  FreeEffectPluginBuffers(*s);
  if (!(s->caps & KESTO_FX_KEEP_LOADED)) UnloadModule(*s);
  g_ActiveEffectPlugin = nullptr;
}

// Unlike EndEffectPlugin, this keeps the active pointer, the module and the buffer memory, which
// RestartEffectPlugin needs to carry on after the reset.
void ReleaseEffectPluginForDeviceReset() {
  EffectPluginSlot* s = g_ActiveEffectPlugin;
  if (!s) return;
  if (auto end = Export<KestoFxEndFn>(*s, "End")) end();
  // Memory stays; textures go with the device.
  for (EffectPluginBuffer& b : s->buffers) ReleaseTileTextures(b.tiles);
}

void RestartEffectPlugin() {
  EffectPluginSlot* s = g_ActiveEffectPlugin;
  if (!s || !s->module) return;
  for (EffectPluginBuffer& b : s->buffers) {
    // Only the textures are made anew; the tile arrays did not move, so the handles given to the
    // plug-in earlier still hold. If this fails the plug-in is ended, and the next
    // DrawEffectPluginFrame reports the transition as over.
    if (b.tiles && !CreateTileTextures(b.tiles)) {
      EndEffectPlugin();
      return;
    }
  }
  // The frames are captured again, so the plug-in goes on from pictures of
  // the same scene rather than empty buffers.
  RenderFrame(kHoldFrame, kCurrentState, kUnmapped);
  CopyFrameInto(s->buffers[1]);
  RenderFrame(kHoldFrame, kSavedState, kUnmapped);
  CopyFrameInto(s->buffers[0]);
  auto start = Export<KestoFxStartFn>(*s, "Start");
  // The plug-in is given the full duration stored at the start, not the time that is left.
  if (!start || start(s->buffers[0].handle, s->buffers[1].handle, static_cast<uint32_t>(s->duration)) != 0) {
    EndEffectPlugin();
  }
}

// Also closes modules that KESTO_FX_KEEP_LOADED held open between transitions, and empties the
// slots, so each plug-in must be loaded by name again.
void UnloadEffectPlugins() {
  for (EffectPluginSlot& s : g_EffectPluginSlots) ResetEffectPluginSlot(s);
  g_ActiveEffectPlugin = nullptr;
}
