// Screen transitions drawn from two captured frames. Every step only draws
// quads of the 36 tile textures (the rule transition alone mixes its pixels
// in memory and uploads them); vertices go into fixed scratch arrays.
#include "effects/transitions.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/frame_clock.h"
#include "base/layer_priorities.h"
#include "base/shared_routines.h"
#include "core/capacities.h"
#include "effects/frame_bars.h"
#include "effects/transition_plugins.h"
#include "graphics/display_pixels.h"
#include "graphics/draw_mode.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphic_object.h"
#include "graphics/graphic_pool.h"
#include "graphics/object_creation.h"
#include "graphics/object_drawing.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/pixel_effects.h"
#include "graphics/pixel_surfaces.h"
#include "graphics/render_state.h"
#include "graphics/screen_map.h"
#include "graphics/software_renderer.h"
#include "graphics/software_transitions.h"
#include "platform/gl_device.h"
#include "platform/gl_textures.h"
#include "ui/hit_regions.h"
#include "ui/mouse_cursor.h"

namespace gpu = platform::gpu;

// Runs a screen transition from start to last frame. A begin function records kind and duration in
// g_Transition, captures the old scene into the tiles' textureA and the new one into textureB, and
// returns a start time. StepTransition turns the time since that start into a progress value and
// DrawKind picks the drawing routine; a result of 1 means the transition is over, and
// EndTransitionD3D then frees what the kind held. The tile textures must exist before a capture or
// a drawing, so InitScreenTiles comes first, and a device reset rebuilds and refills them.
ScreenTile g_ScreenTiles[kScreenTileCount];
// The tile loops run to this count, so 0 turns drawing, capture and upload into no-ops.
int g_ScreenTileCount = 0;
TransitionState g_Transition;

namespace {

constexpr uintptr_t kGuardOwner = 1;
// One texel in texture coordinates. Each tile texture has a border of one texel, so pixel k of a
// tile sits at texel k + 1.
constexpr float kTexel = 1.0f / kScreenTileTexture;

// DrawWaveTile needs the most: 255 rows of two vertices, 510 in all. A taller tile or a finer
// strip needs a larger array.
constexpr int kStripVertices = 512;
// Shared by the routines that draw strips. Each fills it from index 0 and submits it before the
// next one writes, so nothing may keep a pointer into it across a draw.
ScreenVertex g_StripScratch[kStripVertices];
ScreenVertex2 g_CrossFadeScratch[4];

// A horizontal stripe of the screen with its own moving edge, and the index of the star picture
// that rides on that edge.
struct StarBand {
  int top, bottom, layer;
};
// The layer follows the height of the band: 46 lines use 0, 78 use 1, 120 use 2 and 160 use 3. The
// first and last bands reach past the screen so that their stars keep the right centre;
// DrawStarWipe clips only the drawing.
constexpr StarBand kStarBandTable[kStarBands] = {{-9, 111, 2},  {111, 157, 0}, {157, 235, 1}, {235, 281, 0},
                                                 {281, 441, 3}, {441, 519, 1}, {519, 679, 3}, {679, 725, 0}};
// Edge at time 0 and direction (+1 right, -1 left) of each band, by kind.
constexpr float kStarStart[2][kStarBands] = {{1310, -640, 0, -960, -320, 2400, 1440, 2080},
                                             {-30, 1920, 1280, 2240, 1600, -1120, -160, -800}};
// Signs must agree with kStarStart: an edge that starts at the right moves left. The second row
// mirrors the first about the screen, start' = 1280 - start, for example 1310 becomes -30, with
// the sign turned round.
constexpr int kStarDirection[2][kStarBands] = {{-1, 1, 1, 1, 1, -1, -1, -1}, {1, -1, -1, -1, -1, 1, 1, 1}};
const char* const kStarNames[kStarLayers] = {"SYS_STARWIPE01", "SYS_STARWIPE02", "SYS_STARWIPE03", "SYS_STARWIPE04"};

// Hooks are optional: one that is not set is skipped.
template <typename F, typename... A>
void Call(F* hook, A... args) {
  if (hook) hook(args...);
}

bool DeviceMode() { return IsDeviceMode(g_RenderBackend); }

// Both directions share the set-up, drawing and clean-up; only the row of the start and direction
// tables differs.
bool IsStarWipe(uint32_t kind) { return kind == kTransitionStarWipe || kind == kTransitionStarWipeBack; }

// Kinds with a picture of their own here, all of which capture both scenes.
bool HasDevicePicture(uint32_t kind) {
  return TransitionKindRowOf(kind).device != DevicePicture::kNoDevicePicture || IsStarWipe(kind);
}

// White with the given alpha in the top byte, so a texture keeps its own colours: 128 gives
// 0x80FFFFFF. The clamp keeps a value outside 0 to 255 from spilling out of that byte.
uint32_t Alpha(int a) {
  if (a < 0) a = 0;
  if (a > 255) a = 255;
  return (static_cast<uint32_t>(a) << 24) | 0xFFFFFFu;
}

// Takes positions in game screen pixels and maps them to the real output here, so callers must not
// map them beforehand.
ScreenVertex Vertex(float x, float y, uint32_t colour, float u, float v) {
  return ScreenVertex{MapXToScreen(x), MapYToScreen(y), 0.0f, 1.0f, colour, 0, u, v};
}

// A strip of n vertices holds n - 2 triangles; the check keeps the unsigned count from wrapping
// when there are fewer than three.
void DrawStrip(const ScreenVertex* v, int count) {
  if (count >= 3) gpu::DrawPrimitiveUP(gpu::kTriangleStrip, static_cast<uint32_t>(count - 2), v, sizeof(ScreenVertex));
}

// Set A holds the old scene and set B the new one; the rule transition puts its mixed picture in
// B.
DisplayTexture* TileTexture(const ScreenTile& t, bool useOld) { return useOld ? t.textureA : t.textureB; }

// The part [x0, x1) x [y0, y1) of the tile's square (screen pixels), moved
// by (dx, dy), with its four corner colours (top-left, top-right,
// bottom-left, bottom-right).
void DrawTilePart(const ScreenTile& t, bool useOld, float x0, float y0, float x1, float y1, float dx, float dy,
                  const uint32_t c[4]) {
  // Texture coordinates come from the unmoved position and only the vertices get dx and dy, so a
  // part shows the same pixels wherever it lands. A whole tile runs from texel 1 to texel 255,
  // leaving out the border.
  const float u0 = (x0 - t.x + 1) * kTexel, u1 = (x1 - t.x + 1) * kTexel;
  const float v0 = (y0 - t.y + 1) * kTexel, v1 = (y1 - t.y + 1) * kTexel;
  ScreenVertex* v = g_StripScratch;
  // The half pixel matches the quads laid out by PlaceTile, so whole tiles and parts of tiles line
  // up.
  v[0] = Vertex(x0 + dx - 0.5f, y0 + dy - 0.5f, c[0], u0, v0);
  v[1] = Vertex(x1 + dx - 0.5f, y0 + dy - 0.5f, c[1], u1, v0);
  v[2] = Vertex(x0 + dx - 0.5f, y1 + dy - 0.5f, c[2], u0, v1);
  v[3] = Vertex(x1 + dx - 0.5f, y1 + dy - 0.5f, c[3], u1, v1);
  // The texture must be bound before the strip is submitted.
  BindTexture(TileTexture(t, useOld));
  DrawStrip(v, 4);
}

// The part of rectangle r that lies in the tile's square; false when empty.
bool ClipToTile(const ScreenTile& t, const Rect& r, Rect* out) {
  const Rect square{t.x, t.y, t.x + kScreenTileStep, t.y + kScreenTileStep};
  out->left = r.left > square.left ? r.left : square.left;
  out->top = r.top > square.top ? r.top : square.top;
  out->right = r.right < square.right ? r.right : square.right;
  out->bottom = r.bottom < square.bottom ? r.bottom : square.bottom;
  // Rectangles are half-open, so one that only touches the square counts as empty and callers skip
  // the tile.
  return out->left < out->right && out->top < out->bottom;
}

// The whole frame scaled about the screen centre, in one alpha.
void DrawScaledFrame(bool useOld, float scale, int alpha) {
  if (alpha <= 0) return;  // nothing to see
  const uint32_t c = Alpha(alpha);
  for (int i = 0; i < g_ScreenTileCount; ++i) {
    const ScreenTile& t = g_ScreenTiles[i];
    // Each edge is scaled from its own screen position. The right edge of one tile and the left
    // edge of the next are the same input, so no gap opens between them. With scale 1.5, x = 1280
    // goes to 640 + 960 - 0.5 = 1599.5.
    auto sx = [&](float x) { return 640.0f + (x - 640.0f) * scale - 0.5f; };
    auto sy = [&](float y) { return 360.0f + (y - 360.0f) * scale - 0.5f; };
    const float x0 = static_cast<float>(t.x), y0 = static_cast<float>(t.y);
    const float x1 = x0 + kScreenTileStep, y1 = y0 + kScreenTileStep;
    ScreenVertex* v = g_StripScratch;
    v[0] = Vertex(sx(x0), sy(y0), c, kTexel, kTexel);
    v[1] = Vertex(sx(x1), sy(y0), c, 255 * kTexel, kTexel);
    v[2] = Vertex(sx(x0), sy(y1), c, kTexel, 255 * kTexel);
    v[3] = Vertex(sx(x1), sy(y1), c, 255 * kTexel, 255 * kTexel);
    BindTexture(TileTexture(t, useOld));
    DrawStrip(v, 4);
  }
}

// The whole frame at its normal place in one alpha, blended over what is already drawn.
void DrawFrameAlpha(bool useOld, int alpha) {
  const uint32_t c = Alpha(alpha);
  const uint32_t corners[4] = {c, c, c, c};
  for (int i = 0; i < g_ScreenTileCount; ++i) {
    const ScreenTile& t = g_ScreenTiles[i];
    DrawTilePart(t, useOld, static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.x + kScreenTileStep),
                 static_cast<float>(t.y + kScreenTileStep), 0, 0, corners);
  }
}

// The clear wipes the step before, so each drawing routine has to build the full picture again.
void BeginTransitionFrame(uint32_t mode) {
  BeginSceneAndClear();
  SetDrawMode(mode);
}

void EndTransitionFrame() {
  // Drops the last tile texture before the cursor and overlays are handled.
  BindTexture(nullptr);
  if (g_MouseCursor) Call(g_RenderHooks.updateCursor);
  EndSceneWithOverlays(kWithOverlays);
}

void DrawCrossFade(int p) {
  // Repeats p in all four bytes of the vertex colour: 128 gives 0x80808080. It needs p within 0 to
  // 255, which DrawKind ensures; a larger value would carry into the next byte.
  const uint32_t c = static_cast<uint32_t>(p) * 0x01010101u;
  SetDrawMode(kDrawModeCrossFade);
  for (int i = 0; i < g_ScreenTileCount; ++i) {
    const ScreenTile& t = g_ScreenTiles[i];
    ScreenVertex2* v = g_CrossFadeScratch;
    for (int k = 0; k < 4; ++k) {
      // Bit 0 of k selects the right side and bit 1 the bottom, the same corner order as quad[].
      // Both texture stages use the same coordinates because sets A and B are laid out alike.
      const float u = (k & 1) ? 255 * kTexel : kTexel, w = (k & 2) ? 255 * kTexel : kTexel;
      v[k] = ScreenVertex2{MapXToScreen(t.quad[k].x), MapYToScreen(t.quad[k].y), 0, 1, c, 0, u, w, u, w};
    }
    // The new tile on stage 0 and the old one on stage 1 let one pass blend both frames.
    BindTexture(t.textureB);
    gpu::SetTexture(1, t.textureA);
    gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, v, sizeof(ScreenVertex2));
  }
  // Without this the old tile of the last quad would stay bound on stage 1 for later drawing.
  gpu::SetTexture(1, nullptr);
}

// Rows (or columns) of 16 that grow one line a step behind a front moving 16
// a step.
void DrawBlinds(int n, bool columns) {
  const int limit = columns ? kScreenWidth : kScreenHeight;
  // The row that starts at the front shows 1 line, the one k steps behind it k + 1 lines. With n =
  // 20 the front is 320: the row at 320 shows 1 line, the row at 96 shows 15, and all above 96 is
  // complete.
  const int front = 16 * n;
  // The old frame only where the rows are not complete yet.
  int done = front - 224;
  // Rows that start at front - 224 or later still lack lines, so the old frame is needed from
  // there on; before that the new frame covers it.
  done = done < 0 ? 0 : (done > limit ? limit : done);
  if (done < limit) {
    const Rect r = columns ? Rect{done, 0, kScreenWidth, kScreenHeight} : Rect{0, done, kScreenWidth, kScreenHeight};
    DrawScreenTilesClipped(r.left, r.top, r, true);
  }
  for (int k = 0; k < 15; ++k) {
    const int start = front - 16 * k;
    // Near the end the front has left the screen while the rows behind it still grow, so rows off
    // the screen are skipped rather than ending the loop.
    if (start < limit) {
      int end = start + k + 1;
      if (end > limit) end = limit;
      const Rect r = columns ? Rect{start, 0, end, kScreenHeight} : Rect{0, start, kScreenWidth, end};
      DrawScreenTilesClipped(r.left, r.top, r, false);
    }
    // The next row would start before the screen. The front is then at most 224, so there is no
    // complete part to draw below either. With n = 3 the rows at 48, 32, 16 and 0 are drawn and
    // the function returns.
    if (front - 16 * (k + 1) < 0) return;
  }
  int end = front - 224;
  if (end > limit) end = limit;
  if (end > 0) {
    const Rect r = columns ? Rect{0, 0, end, kScreenHeight} : Rect{0, 0, kScreenWidth, end};
    DrawScreenTilesClipped(0, 0, r, false);
  }
}

// Cells of 31.75 pixels, each fading in from its leading edge.
void DrawCheckerboard(int p, bool fromLeft) {
  // The cells are blended over the old frame, so it has to be down first.
  DrawScreenTiles(true);
  // Eight cells span the 254 pixels of a tile. As eight is even, the light and dark pattern
  // carries on across tile borders.
  const float cell = 31.75f;
  for (int i = 0; i < g_ScreenTileCount; ++i) {
    const ScreenTile& t = g_ScreenTiles[i];
    BindTexture(t.textureB);
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        const bool first = ((r + c) & 1) == 0;
        int q;
        // Two passes: one colour of the board fades in while p is below 128, the other afterwards
        // with the first held opaque.
        if (p < 128) {
          if (!first) continue;
          q = p;
        } else {
          q = first ? 255 : p - 128;
        }
        int lead, trail;
        if (q == 255) {
          lead = trail = 255;
        } else if (q < 64) {
          // The leading edge rises first and the trailing edge follows in the second quarter. With
          // p = 40 a first cell has lead 160 and trail 0; with p = 200 a second cell has q = 72,
          // so lead 255 and trail 32.
          lead = 4 * (q % 64);
          trail = 0;
        } else {
          lead = 255;
          trail = 4 * (q % 64);
        }
        const float x0 = t.x + cell * c, y0 = t.y + cell * r;
        const float u0 = (cell * c + 1) * kTexel, u1 = (cell * c + 32.75f) * kTexel;
        const float v0 = (cell * r + 1) * kTexel, v1 = (cell * r + 32.75f) * kTexel;
        const uint32_t l = Alpha(lead), tr = Alpha(trail);
        // Top-left, top-right, bottom-left, bottom-right.
        const uint32_t colours[4] = {l, fromLeft ? tr : l, fromLeft ? l : tr, tr};
        ScreenVertex* v = g_StripScratch;
        v[0] = Vertex(x0 - 0.5f, y0 - 0.5f, colours[0], u0, v0);
        v[1] = Vertex(x0 + cell - 0.5f, y0 - 0.5f, colours[1], u1, v0);
        v[2] = Vertex(x0 - 0.5f, y0 + cell - 0.5f, colours[2], u0, v1);
        v[3] = Vertex(x0 + cell - 0.5f, y0 + cell - 0.5f, colours[3], u1, v1);
        DrawStrip(v, 4);
      }
    }
  }
}

// Alpha of the new frame at distance s from the ramp's transparent end.
int RampAlpha(float s) {
  // Rises by 8 for each pixel: 10 pixels in gives 80, and at 32 pixels it has reached the cap of
  // 255.
  if (s <= 0) return 0;
  const float a = s * 8.0f;
  return a >= 255.0f ? 255 : static_cast<int>(a);
}

// The new frame over the old with a 32-pixel ramp at the edge E; `forward`
// when the opaque side is before E (left or top).
void DrawSoftWipe(int n, bool vertical, bool forward) {
  // n is how far the edge has moved in from its side of the screen.
  const int far = vertical ? kScreenHeight : kScreenWidth;
  // The old frame only where the new one is not opaque.
  int lo = forward ? n - 32 : 0, hi = forward ? far : far + 32 - n;
  lo = lo < 0 ? 0 : (lo > far ? far : lo);
  hi = hi < 0 ? 0 : (hi > far ? far : hi);
  if (lo < hi) {
    const Rect r = vertical ? Rect{0, lo, kScreenWidth, hi} : Rect{lo, 0, hi, kScreenHeight};
    DrawScreenTilesClipped(r.left, r.top, r, true);
  }
  // Alpha by position along the axis.
  const float e = forward ? static_cast<float>(n) : static_cast<float>(far - n);
  auto alphaAt = [&](float pos) { return RampAlpha(forward ? e - pos : pos - e); };
  // Edges where the ramp begins and ends: the pieces are split there.
  const float rampLo = forward ? e - 32 : e, rampHi = forward ? e : e + 32;
  for (int i = 0; i < g_ScreenTileCount; ++i) {
    const ScreenTile& t = g_ScreenTiles[i];
    const float a0 = static_cast<float>(vertical ? t.y : t.x);
    const float a1 = a0 + kScreenTileStep;
    // Vertex colours blend evenly across a quad, but the alpha bends where the ramp begins and
    // ends. A quad across such a bend would smear the ramp over the whole tile, so the tile is cut
    // there into up to three pieces.
    float cuts[4] = {a0, rampLo, rampHi, a1};
    for (int k = 0; k < 3; ++k) {
      float lo = cuts[k] < a0 ? a0 : cuts[k];
      float hi = cuts[k + 1] > a1 ? a1 : cuts[k + 1];
      // The outer pieces get their inner end here, limited to the tile; a ramp that lies outside
      // the tile leaves pieces with hi <= lo, which are dropped. Forward with n = 200, the tile
      // from 0 to 254 splits into 0 to 168 opaque, 168 to 200 fading out, and 200 to 254
      // transparent.
      if (k == 0) hi = rampLo < a1 ? rampLo : a1;
      if (k == 2) lo = rampHi > a0 ? rampHi : a0;
      if (hi <= lo) continue;
      const int alo = alphaAt(lo), ahi = alphaAt(hi);
      // Transparent at both ends means the piece lies beyond the ramp, where the old frame must
      // show.
      if (alo == 0 && ahi == 0) continue;
      const uint32_t c0 = Alpha(alo), c1 = Alpha(ahi);
      // Corner colours follow the axis: top pair and bottom pair for a vertical wipe, left and
      // right for a horizontal one.
      if (vertical) {
        const uint32_t c[4] = {c0, c0, c1, c1};
        DrawTilePart(t, false, static_cast<float>(t.x), lo, static_cast<float>(t.x + kScreenTileStep), hi, 0, 0, c);
      } else {
        const uint32_t c[4] = {c0, c1, c0, c1};
        DrawTilePart(t, false, lo, static_cast<float>(t.y), hi, static_cast<float>(t.y + kScreenTileStep), 0, 0, c);
      }
    }
  }
}

void DrawSpiral(int n, bool outwards) {
  DrawScreenTiles(true);
  // The first n entries of the table are drawn again at each step because the scene was cleared.
  // Going outwards reads the same table from its end. Without a table only the old frame shows.
  for (int i = 0; i < n && i < g_SpiralTileCount && g_SpiralTable; ++i) {
    const SpiralTile& s = g_SpiralTable[outwards ? g_SpiralTileCount - 1 - i : i];
    DrawScreenTilesClipped(s.x, s.y, Rect{s.x, s.y, s.x + 64, s.y + 64}, false);
  }
}

// The slides: the old picture pushed out by the new one.
void DrawSlide(uint32_t kind, int n) {
  // Kinds from 20 on come in groups of four directions: down, up, right, left. The fading slides
  // reuse the same cases, so new kinds must keep this order.
  switch ((kind - 20) % 4) {
    case 0:
      DrawScreenTilesClipped(0, n, Rect{0, 0, kScreenWidth, kScreenHeight - n}, true);
      DrawScreenTilesClipped(0, 0, Rect{0, kScreenHeight - n, kScreenWidth, kScreenHeight}, false);
      break;
    case 1:
      DrawScreenTilesClipped(0, 0, Rect{0, n, kScreenWidth, kScreenHeight}, true);
      DrawScreenTilesClipped(0, kScreenHeight - n, Rect{0, 0, kScreenWidth, n}, false);
      break;
    case 2:
      DrawScreenTilesClipped(n, 0, Rect{0, 0, kScreenWidth - n, kScreenHeight}, true);
      DrawScreenTilesClipped(0, 0, Rect{kScreenWidth - n, 0, kScreenWidth, kScreenHeight}, false);
      break;
    default:
      DrawScreenTilesClipped(0, 0, Rect{n, 0, kScreenWidth, kScreenHeight}, true);
      DrawScreenTilesClipped(kScreenWidth - n, 0, Rect{0, 0, n, kScreenHeight}, false);
      break;
  }
}

// One tile as 255 rows of vertex pairs, each row shifted by shift(row).
template <typename Shift>
void DrawWaveTile(const ScreenTile& t, bool useOld, uint32_t colour, Shift shift) {
  int k = 0;
  for (int r = 0; r < 255; ++r) {
    // One shift per row is what bends the picture; both vertices of a row move together, so its
    // width stays the same.
    const float dx = shift(r);
    const float y = t.y + r - 0.5f, v = (r + 1) * kTexel;
    g_StripScratch[k++] = Vertex(t.x - 0.5f + dx, y, colour, kTexel, v);
    // The same span of 254 pixels and texels 1 to 255 as a plain tile quad, so a shift of 0 gives
    // the unbent frame.
    g_StripScratch[k++] = Vertex(t.x + 253.5f + dx, y, colour, 255 * kTexel, v);
  }
  BindTexture(TileTexture(t, useOld));
  DrawStrip(g_StripScratch, k);
}

void DrawWave(int32_t e, int32_t d) {
  // The phase moves on one row for each 33 units of elapsed time.
  const int o = e / 33;
  // The swing of the old frame grows from 0 to 200 pixels while that of the new one shrinks from
  // 200 to 0, so the new scene ends up straight.
  const float aOld = 200.0f * static_cast<float>(e) / static_cast<float>(d);
  const float aNew = 200.0f * static_cast<float>(d - e) / static_cast<float>(d);
  // The old frame stays opaque for the first half, then the two cross over. With d = 1000 and e =
  // 600, q = 306 - 255 = 51: old alpha 204, new alpha 51.
  const int q = MulDiv(510, e, d) - 255;
  const int oldAlpha = q < 0 ? 255 : 255 - q, newAlpha = q < 0 ? 0 : q;
  const uint32_t oldColour = Alpha(oldAlpha), newColour = Alpha(newAlpha);
  // A frame drawn fully transparent changes nothing: it is left out.
  for (int i = 0; i < g_ScreenTileCount && oldAlpha > 0; ++i) {
    const ScreenTile& t = g_ScreenTiles[i];
    // The sine uses the screen row, not the row in the tile, so the wave runs on unbroken from one
    // tile to the one below.
    DrawWaveTile(t, true, oldColour, [&](int r) { return aOld * std::sin(0.1f * static_cast<float>(t.y + o + r)); });
  }
  for (int i = 0; i < g_ScreenTileCount && newAlpha > 0; ++i) {
    const ScreenTile& t = g_ScreenTiles[i];
    // The row enters with the opposite sign, so this wave travels down the screen while that of
    // the old frame travels up.
    DrawWaveTile(t, false, newColour, [&](int r) { return -aNew * std::sin(0.1f * static_cast<float>(o - t.y - r)); });
  }
}

void DrawColourQuad(float x0, float y0, float x1, float y1, uint32_t c0, uint32_t c1, bool horizontal) {
  // Callers pass clipped ends that may meet, for instance for a band whose edge is still off the
  // screen; such quads are dropped here.
  if (x1 <= x0 || y1 <= y0) return;
  ScreenVertex* v = g_StripScratch;
  const uint32_t tl = c0, tr = horizontal ? c1 : c0, bl = horizontal ? c0 : c1, br = c1;
  v[0] = Vertex(x0 - 0.5f, y0 - 0.5f, tl, 0, 0);
  v[1] = Vertex(x1 - 0.5f, y0 - 0.5f, tr, 0, 0);
  v[2] = Vertex(x0 - 0.5f, y1 - 0.5f, bl, 0, 0);
  v[3] = Vertex(x1 - 0.5f, y1 - 0.5f, br, 0, 0);
  DrawStrip(v, 4);
}

float Clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

void DrawStarWipe(int32_t e, int32_t d) {
  // Starts above 255 so the tint stays opaque for about the first ninth of the time, then falls to
  // 0 at the end. Half way through it is 288 - 144 = 144.
  int a = 288 - MulDiv(288, e, d);
  if (a < 0) a = 0;
  if (a > 255) a = 255;
  const TransitionState& s = g_Transition;
  const uint32_t rgb = s.starColour & 0xFFFFFFu;
  float edge[kStarBands];
  for (int k = 0; k < kStarBands; ++k) {
    const StarBand& b = kStarBandTable[k];
    // The position comes from the total elapsed time rather than from steps added up, so skipped
    // frames do not make the bands drift.
    const float x = s.bandStart[k] + static_cast<float>(e) * s.bandVelocity[k];
    edge[k] = x;
    const bool right = s.bandVelocity[k] > 0;
    const int top = b.top < 0 ? 0 : b.top, bottom = b.bottom > kScreenHeight ? kScreenHeight : b.bottom;
    const int cut = static_cast<int>(Clampf(x, 0, kScreenWidth));
    // Needed for each band, since the bars of the band before switched to the untextured mode.
    SetDrawMode(kDrawModeTextured);
    // The new frame lies behind the moving edge: to its left when it moves right, to its right
    // when it moves left.
    if (right) {
      if (cut < kScreenWidth) DrawScreenTilesClipped(cut, top, Rect{cut, top, kScreenWidth, bottom}, true);
      if (cut > 0) DrawScreenTilesClipped(0, top, Rect{0, top, cut, bottom}, false);
    } else {
      if (cut > 0) DrawScreenTilesClipped(0, top, Rect{0, top, cut, bottom}, true);
      if (cut < kScreenWidth) DrawScreenTilesClipped(cut, top, Rect{cut, top, kScreenWidth, bottom}, false);
    }
    SetDrawMode(kDrawModeColour);
    BindTexture(nullptr);
    const float fy0 = static_cast<float>(top), fy1 = static_cast<float>(bottom);
    const uint32_t tint = (static_cast<uint32_t>(a) << 24) | rgb, solid = 0xFF000000u | rgb, clear = rgb;
    const float w1 = s.barWidth, w2 = s.gradientWidth;
    if (right) {
      // The tint covers the revealed part of the new frame, then the solid bar goes right behind
      // the edge and the gradient behind the bar.
      DrawColourQuad(0, fy0, Clampf(x, 0, kScreenWidth), fy1, tint, tint, true);
      DrawColourQuad(Clampf(x - w1, 0, kScreenWidth), fy0, Clampf(x, 0, kScreenWidth), fy1, solid, solid, true);
      // Gradient: transparent at its far end, opaque at the bar; clipped
      // ends keep the colour of the line they are cut at.
      const float g0 = x - w1 - w2, g1 = x - w1;
      const float c0 = Clampf(g0, 0, kScreenWidth), c1 = Clampf(g1, 0, kScreenWidth);
      if (c1 > c0) {
        // Alpha is measured from the unclipped end g0, so cutting the quad at the screen border
        // does not change its slope. With w2 = 200 and g0 = -100, the end cut at 0 gets alpha 127
        // instead of 0.
        auto at = [&](float px) { return static_cast<uint32_t>(Clampf((px - g0) / w2 * 255.0f, 0, 255)) << 24 | rgb; };
        DrawColourQuad(c0, fy0, c1, fy1, at(c0), at(c1), true);
      }
    } else {
      DrawColourQuad(Clampf(x, 0, kScreenWidth), fy0, kScreenWidth, fy1, tint, tint, true);
      DrawColourQuad(Clampf(x, 0, kScreenWidth), fy0, Clampf(x + w1, 0, kScreenWidth), fy1, solid, solid, true);
      // The mirror image: bar and gradient trail to the right, and the gradient is transparent at
      // g1.
      const float g0 = x + w1, g1 = x + w1 + w2;
      const float c0 = Clampf(g0, 0, kScreenWidth), c1 = Clampf(g1, 0, kScreenWidth);
      if (c1 > c0) {
        auto at = [&](float px) { return static_cast<uint32_t>(Clampf((g1 - px) / w2 * 255.0f, 0, 255)) << 24 | rgb; };
        DrawColourQuad(c0, fy0, c1, fy1, at(c0), at(c1), true);
      }
    }
    (void)clear;
  }
  // A loop of its own, after all bands, so that a star reaching into a neighbouring band is not
  // painted over by it.
  for (int k = 0; k < kStarBands; ++k) {
    GraphicObject* star = s.starLayers[kStarBandTable[k].layer];
    // A star picture that could not be created is left out; the bands are drawn without it.
    if (!star) continue;
    // The rotation is the signed distance travelled, so stars moving left and right turn opposite
    // ways.
    SetObjectRotation(star, static_cast<float>(e) * s.bandVelocity[k], 0);
    // Uses the unclipped band: the first one, -9 to 111, puts its star at 51.
    MoveObjectPivotTo(star, edge[k], static_cast<float>(kStarBandTable[k].top + kStarBandTable[k].bottom) / 2.0f, 0);
    DrawGraphicObject(star, kCurrentState, kMapped);
  }
}

void DrawRule(int p) {
  TransitionState& s = g_Transition;
  if (!s.oldSurface || !s.newSurface || !s.outputSurface || !s.maskPixels) return;
  // The mix is done in memory and uploaded before the scene is opened. The result goes into set B,
  // which is why the tiles are then drawn as the new frame.
  MaskCrossFade(s.oldSurface->pixels, s.newSurface->pixels, s.maskPixels, s.outputSurface->pixels, kScreenWidth,
                kScreenHeight, kScreenWidth * 4, 0, 0, kScreenWidth, kScreenHeight, p);
  UploadFrameToNewTiles(s.outputSurface->pixels, kScreenWidth * 4);
  BeginTransitionFrame(kDrawModeTextured);
  DrawScreenTiles(false);
  EndTransitionFrame();
}

void DestroyStarLayers() {
  for (GraphicObject*& layer : g_Transition.starLayers) {
    if (layer) DestroyObjectRecord(layer, 1);
    // Cleared so that a later call finds nothing left to destroy; start, end, reset and shutdown
    // all come through here.
    layer = nullptr;
  }
}

// Also used when a start failed half way, so some of these may not have been created.
void FreeRuleResources() {
  TransitionState& s = g_Transition;
  if (s.mask) ReleaseGraphicImage(s.mask);
  s.mask = nullptr;
  delete[] s.maskPixels;
  s.maskPixels = nullptr;
  FreeSurface(s.oldSurface);
  FreeSurface(s.newSurface);
  FreeSurface(s.outputSurface);
  s.oldSurface = s.newSurface = s.outputSurface = nullptr;
}

void DeleteFadeLayer() {
  if (g_Transition.fadeLayer) DeleteObject(g_Transition.fadeLayer);
  g_Transition.fadeLayer = nullptr;
}

void ReleaseTileTextures() {
  // Goes over the whole array rather than g_ScreenTileCount, because a creation that failed part
  // way leaves textures the count does not cover.
  for (ScreenTile& t : g_ScreenTiles) {
    ReleaseDisplayTexture(t.textureA);
    ReleaseDisplayTexture(t.textureB);
    t.textureA = t.textureB = nullptr;
  }
}

// Origin, quad and capture rectangles of tile i.
void PlaceTile(int i) {
  ScreenTile& t = g_ScreenTiles[i];
  // Six tiles to a row, so tile 7 is the second tile of the second row, at 254, 254.
  t.x = (i % 6) * kScreenTileStep;
  t.y = (i / 6) * kScreenTileStep;
  const float x0 = t.x - 0.5f, y0 = t.y - 0.5f, x1 = t.x + 253.5f, y1 = t.y + 253.5f;
  t.quad[0] = ScreenVertex{x0, y0, 0, 1, 0xFFFFFFFFu, 0, kTexel, kTexel};
  t.quad[1] = ScreenVertex{x1, y0, 0, 1, 0xFFFFFFFFu, 0, 255 * kTexel, kTexel};
  t.quad[2] = ScreenVertex{x0, y1, 0, 1, 0xFFFFFFFFu, 0, kTexel, 255 * kTexel};
  t.quad[3] = ScreenVertex{x1, y1, 0, 1, 0xFFFFFFFFu, 0, 255 * kTexel, 255 * kTexel};
  // The square plus one pixel on each side, cut at the screen borders. Those extra pixels fill the
  // border texels, so smoothing at a seam reads the real neighbour.
  t.source =
      PixelRect{t.x == 0 ? 0 : t.x - 1, t.y == 0 ? 0 : t.y - 1, t.x + 255 > kScreenWidth ? kScreenWidth : t.x + 255,
                t.y + 255 > kScreenHeight ? kScreenHeight : t.y + 255};
  // Sized like the source, so pixels are copied one to one. A tile at x = 254 takes 253 to 509
  // into 0 to 256; at x = 0 there is no left neighbour, so 0 to 255 goes into 1 to 256.
  t.destination = PixelRect{t.x == 0 ? 1 : 0, t.y == 0 ? 1 : 0, t.x + 255 > kScreenWidth ? kScreenWidth + 1 - t.x : 256,
                            t.y + 255 > kScreenHeight ? kScreenHeight + 1 - t.y : 256};
}

bool CreateTileTextures() {
  // Also called after a device reset; releasing first keeps a repeated call from leaking a set.
  ReleaseTileTextures();
  for (int i = 0; i < kScreenTileCount; ++i) {
    ScreenTile& t = g_ScreenTiles[i];
    t.textureA = CreateSquareTexture(kScreenTileTexture, 1);
    t.textureB = CreateSquareTexture(kScreenTileTexture, 1);
    if (!t.textureA || !t.textureB) return false;
    PlaceTile(i);
  }
  g_ScreenTileCount = kScreenTileCount;
  return true;
}

// Copies the back buffer into set A (old) or B.
void CopyBackBufferToTiles(bool old) {
  gpu::Surface* back = gpu::GetBackBuffer();
  if (!back) return;
  for (int i = 0; i < g_ScreenTileCount; ++i) {
    ScreenTile& t = g_ScreenTiles[i];
    gpu::Surface* level = gpu::GetSurfaceLevel(TileTexture(t, old));
    // A tile without a surface is skipped and the others are still copied.
    if (!level) continue;
    const gpu::GpuRect src{t.source.left, t.source.top, t.source.right, t.source.bottom};
    const gpu::GpuRect dst{t.destination.left, t.destination.top, t.destination.right, t.destination.bottom};
    gpu::StretchRect(back, &src, level, &dst);
  }
}

void SetUpStarWipe(uint32_t kind, int32_t d) {
  TransitionState& s = g_Transition;
  // Drops the stars of an earlier wipe before the slots are filled again.
  DestroyStarLayers();
  for (int i = 0; i < kStarLayers; ++i)
    s.starLayers[i] = CreateObjectFromName(kStarNames[i], -1, nullptr, 0, 1, nullptr);
  // At least 1, since the speed is divided by it.
  const float fd = static_cast<float>(d > 0 ? d : 1);
  s.barWidth = fd / 10.0f;
  s.gradientWidth = fd / 5.0f;
  // Each edge travels 2560 pixels plus the widths of bar and gradient, so the band starting
  // farthest out clears the screen too. With d = 1000 the widths are 100 and 200 and the speed
  // 2.86: the edge from 2400 ends at -460 and its gradient at -160.
  const float speed = (fd / 5.0f + fd / 10.0f + 2560.0f) / fd;
  const int row = kind == kTransitionStarWipe ? 0 : 1;
  for (int k = 0; k < kStarBands; ++k) {
    s.bandStart[k] = kStarStart[row][k];
    s.bandVelocity[k] = speed * static_cast<float>(kStarDirection[row][k]);
  }
}

int32_t BeginColourFade(uint32_t base, int32_t type, int32_t durationMs, uint32_t colour) {
  if (g_GraphicsReady && IsSoftwareBackend()) {
    return base == kTransitionFadeFrom ? StartFadeFromColorSoftware(type, durationMs, colour)
                                       : StartFadeToColorSoftware(type, durationMs, colour);
  }
  if (!g_GraphicsReady || !DeviceMode()) return 0;
  TransitionState& s = g_Transition;
  // The type goes into the low bits of the kind; type 1 is the colour layer that DrawKind and
  // EndTransitionD3D test for.
  s.kind = base | static_cast<uint32_t>(type);
  s.duration = durationMs;
  if (type == 1) {
    // A fade that was not ended may still hold a layer, and the pointer is about to be replaced.
    DeleteFadeLayer();
    // The colour is forced opaque, so the object's alpha alone sets the strength of the fade.
    const uint32_t id = CreateColorScreenObject(kDrawModeColour, colour | 0xFF000000u, kFadeLayerPriority, 0);
    s.fadeLayer = id ? FindObjectById(static_cast<int32_t>(id)) : nullptr;
    if (s.fadeLayer) SetObjectAlpha(s.fadeLayer, base == kTransitionFadeFrom ? 255 : 0, 0);
  } else if (type >= 2 && type <= 27) {
    s.stepCount = TransitionStepCount(static_cast<uint32_t>(type), s.stepCount);
  }
  return static_cast<int32_t>(GetFrameTime());
}

void DrawKind(uint32_t kind, int32_t e, int32_t d) {
  // Progress in two scales: p from 0 to 255 for alphas and n from 0 to stepCount for moving edges.
  // A fifth of the way through, p is 51.
  int p = MulDiv(255, e, d);
  if (p > 255) p = 255;
  if (p < 0) p = 0;
  int n = MulDiv(g_Transition.stepCount, e, d);
  if (n > g_Transition.stepCount) n = g_Transition.stepCount;
  if (n < 0) n = 0;
  if (kind == 0 || kind == kTransitionFadeFrom || kind == kTransitionFadeTo) {
    RenderFrame(kAdvanceFrame, kCurrentState, kMapped);
    return;
  }
  if (kind == (kTransitionFadeFrom | 1) || kind == (kTransitionFadeTo | 1)) {
    // The layer is an ordinary object, so changing its alpha is enough and the normal frame draws
    // it on top of the running scene.
    if (g_Transition.fadeLayer)
      SetObjectAlpha(g_Transition.fadeLayer, kind == (kTransitionFadeFrom | 1) ? 255 - p : p, 0);
    RenderFrame(kAdvanceFrame, kCurrentState, kMapped);
    return;
  }
  // Handled before a frame is begun, because DrawRule opens its own once the mixing is done.
  if (kind == kTransitionRule) {
    DrawRule(p);
    return;
  }
  if (!HasDevicePicture(kind)) return;
  BeginTransitionFrame(kDrawModeTextured);
  switch (kind) {
    case kTransitionCrossFade: DrawCrossFade(p); break;
    case kTransitionBlindRows: DrawBlinds(n, false); break;
    case kTransitionBlindColumns: DrawBlinds(n, true); break;
    case kTransitionCheckerDown: DrawCheckerboard(p, false); break;
    case kTransitionCheckerAcross: DrawCheckerboard(p, true); break;
    case kTransitionGrowAway:
      DrawScreenTiles(false);
      // The old frame grows from 1.00 to 3.55 times its size while it fades out over the new one;
      // the next case runs the same scales backwards with the new frame fading in.
      DrawScaledFrame(true, static_cast<float>(p + 100) / 100.0f, 255 - p);
      break;
    case kTransitionShrinkIn:
      DrawScreenTiles(true);
      DrawScaledFrame(false, static_cast<float>(355 - p) / 100.0f, p);
      break;
    case kTransitionWipeFromLeft: DrawSoftWipe(n, false, true); break;
    case kTransitionWipeFromRight: DrawSoftWipe(n, false, false); break;
    case kTransitionWipeFromTop: DrawSoftWipe(n, true, true); break;
    case kTransitionWipeFromBottom: DrawSoftWipe(n, true, false); break;
    case kTransitionSpiralIn: DrawSpiral(n, false); break;
    case kTransitionSpiralOut: DrawSpiral(n, true); break;
    case kTransitionWave: DrawWave(e, d); break;
    case kTransitionStarWipe:
    case kTransitionStarWipeBack: DrawStarWipe(e, d); break;
    default:
      // Only slides get here: kinds without a picture returned above and the others have a case.
      DrawSlide(kind, n);
      // The fading slides also lay the old frame, unmoved, over the sliding pictures: alpha 204 at
      // p = 51, nothing at the end.
      if (kind >= kTransitionSlideDownFading && p < 255) DrawFrameAlpha(true, 255 - p);
      break;
  }
  EndTransitionFrame();
}

}  // namespace

void CaptureTransitionFrames(uint32_t kind) {
  if (!HasDevicePicture(kind)) return;
  // Such kinds render their captures through RenderCaptureFrame instead of the normal frame.
  const bool keptOut = TransitionKindRowOf(kind).device == DevicePicture::kCapturesKept;
  if (!gpu::GetBackBuffer()) return;
  if (keptOut) {
    RenderCaptureFrame(kSavedState);
  } else {
    RenderFrame(kHoldFrame, kSavedState, kUnmapped);
  }
  // Both scenes are rendered into the same back buffer, so the old one must be copied out before
  // the new one is drawn.
  CopyBackBufferToTiles(true);
  if (keptOut) {
    RenderCaptureFrame(kCurrentState);
  } else {
    RenderFrame(kHoldFrame, kCurrentState, kUnmapped);
  }
  CopyBackBufferToTiles(false);
}

void DrawScreenTiles(bool useOld) {
  for (int i = 0; i < g_ScreenTileCount; ++i) {
    const ScreenTile& t = g_ScreenTiles[i];
    ScreenVertex* v = g_StripScratch;
    for (int k = 0; k < 4; ++k) {
      v[k] = t.quad[k];
      // The stored quads are in game screen pixels and are mapped at each draw, so a changed
      // output mapping needs no new layout.
      v[k].x = MapXToScreen(t.quad[k].x);
      v[k].y = MapYToScreen(t.quad[k].y);
      v[k].diffuse = 0xFFFFFFFFu;
    }
    BindTexture(TileTexture(t, useOld));
    DrawStrip(v, 4);
  }
}

void DrawScreenTilesClipped(int destX, int destY, const Rect& sourceRect, bool useOld) {
  const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  // The whole source rectangle moves by one offset, so parts from different tiles stay joined. A
  // source top of 0 with destY = 100 moves everything down 100 lines.
  const float dx = static_cast<float>(destX - sourceRect.left), dy = static_cast<float>(destY - sourceRect.top);
  for (int i = 0; i < g_ScreenTileCount; ++i) {
    Rect part;
    if (!ClipToTile(g_ScreenTiles[i], sourceRect, &part)) continue;
    DrawTilePart(g_ScreenTiles[i], useOld, static_cast<float>(part.left), static_cast<float>(part.top),
                 static_cast<float>(part.right), static_cast<float>(part.bottom), dx, dy, white);
  }
}

void DrawScreenTilesInRect(const Rect& rect) { DrawScreenTilesClipped(rect.left, rect.top, rect, false); }

void UploadFrameToNewTiles(const uint32_t* pixels, int pitch) {
  if (!pixels) return;
  for (int i = 0; i < g_ScreenTileCount; ++i) {
    const ScreenTile& t = g_ScreenTiles[i];
    const PixelRect& s = t.source;
    // The pitch is in bytes and a pixel takes four. The source rectangle includes the neighbour
    // pixels for the border, as in the copy from the back buffer.
    const uint8_t* first = reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(s.top) * pitch + s.left * 4;
    if (!WriteStaging256Pixels(reinterpret_cast<const uint32_t*>(first), t.destination.left, t.destination.top,
                               s.right - s.left, s.bottom - s.top, pitch)) {
      continue;
    }
    // The staging area is shared by all tiles, so it has to be copied into the texture before the
    // next tile overwrites it.
    UpdateFromStaging256(t.textureB);
  }
}

int32_t BeginTransition(uint32_t kind, int32_t durationMs, int32_t level, uint32_t flags) {
  if (!g_GraphicsReady) return 0;
  // A region over the whole screen that stands in front of regions of lower priority while the
  // transition runs.
  HitRegion* guard = CreateHitRegion(kTransitionGuardHitPriority, level);
  if (guard) {
    guard->SetType(2, nullptr);
    guard->SetRect(Rect{0, 0, kScreenWidth, kScreenHeight}, 0);
    guard->SetOwner(kOwnerTransitionGuard, kGuardOwner);
    // Disabled until the start is done, because starting may render frames for the captures.
    guard->disabled = 1;
  }
  int32_t start = 0;
  if (DeviceMode()) {
    start = StartTransitionD3D(kind, durationMs, flags);
  } else if (IsSoftwareBackend()) {
    start = StartTransitionSoftware(kind, durationMs, flags);
  }
  if (guard) guard->disabled = 0;
  return start;
}

int32_t StartTransitionD3D(uint32_t kind, int32_t durationMs, uint32_t flags) {
  TransitionState& s = g_Transition;
  s.kind = kind;
  s.duration = durationMs;
  s.stepCount = TransitionStepCount(kind, s.stepCount);
  if (IsStarWipe(kind)) SetUpStarWipe(kind, durationMs);
  CaptureTransitionFrames(kind);
  // The clock is resynchronised after the captures and before the start time is read, so with this
  // flag the time spent on them does not count as progress.
  if (flags & kTransitionFlagResync) ResyncFrameClock();
  return static_cast<int32_t>(GetFrameTime());
}

int32_t BeginFadeFromColor(int32_t type, int32_t durationMs, uint32_t colour) {
  return BeginColourFade(kTransitionFadeFrom, type, durationMs, colour);
}

int32_t BeginFadeToColor(int32_t type, int32_t durationMs, uint32_t colour) {
  return BeginColourFade(kTransitionFadeTo, type, durationMs, colour);
}

namespace {

// The mask image by the name as given, then with each image extension.
GraphicImage* LoadRuleMask(const char* name) {
  static const char* const kExtensions[] = {"", ".epa", ".tga", ".bmp"};
  for (const char* ext : kExtensions) {
    char full[kImageNameChars + 8];
    const size_t n = std::strlen(name), e = std::strlen(ext);
    // Skips a candidate that would not fit with its terminator, rather than cutting the name
    // short.
    if (n + e >= sizeof full) continue;
    std::memcpy(full, name, n);
    std::memcpy(full + n, ext, e + 1);
    // Grey values: the mask's blue byte orders the pixels.
    GraphicImage* image = LoadGraphicImage(kImageNoBorder, full, {.colourType = 1});
    if (image) return image;
  }
  return nullptr;
}

// The mask's values over the screen; pixels the mask does not reach change
// last.
bool CopyMaskValues(const GraphicImage* mask, uint32_t* out) {
  if (!mask->pixels) return false;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Stride and rows are tested as well as the picture size, so nothing outside the stored
      // pixels is read.
      const bool inside = x < mask->width && y < mask->height && x < mask->stride && y < mask->rows;
      out[y * kScreenWidth + x] = inside ? mask->pixels[static_cast<size_t>(y) * mask->stride + x] & 0xFFu : 0xFFu;
    }
  }
  return true;
}

void ReadFrameInto(int sel, PixelSurface* surface) {
  // The held frame keeps the scene from advancing, so reading both states does not move the
  // animation on.
  RenderFrame(kHoldFrame, sel, kUnmapped);
  CaptureBackBuffer();
  ReadCapturedPixels(surface->pixels, 0, 0, kScreenWidth, kScreenHeight, kScreenWidth * 4);
}

}  // namespace

int32_t BeginRuleTransition(const char* maskName, int32_t durationMs, uint32_t flags) {
  if (g_GraphicsReady && IsSoftwareBackend()) return StartRuleTransitionSoftware(maskName, durationMs, flags);
  if (!g_GraphicsReady || !DeviceMode() || !maskName) return 0;
  TransitionState& s = g_Transition;
  if (s.mask) ReleaseGraphicImage(s.mask);
  s.mask = LoadRuleMask(maskName);
  // Surfaces and mask buffer are kept from an earlier rule transition that was not ended; only the
  // mask picture is loaded anew.
  if (!s.oldSurface) s.oldSurface = CreateMemorySurface(0, 0, kScreenWidth, kScreenHeight);
  if (!s.newSurface) s.newSurface = CreateMemorySurface(0, 0, kScreenWidth, kScreenHeight);
  if (!s.outputSurface) s.outputSurface = CreateMemorySurface(0, 0, kScreenWidth, kScreenHeight);
  if (!s.maskPixels) s.maskPixels = new (std::nothrow) uint32_t[static_cast<size_t>(kScreenWidth) * kScreenHeight];
  // All or nothing: if one piece is missing everything is freed and 0 tells the caller that no
  // transition started.
  if (!s.mask || !s.oldSurface || !s.newSurface || !s.outputSurface || !s.maskPixels ||
      !CopyMaskValues(s.mask, s.maskPixels)) {
    FreeRuleResources();
    return 0;
  }
  ReadFrameInto(0, s.oldSurface);
  ReadFrameInto(1, s.newSurface);
  ClearSurface(s.outputSurface);
  // Set only after everything has succeeded. No step count is needed, since DrawRule works from p
  // alone.
  s.kind = kTransitionRule;
  s.duration = durationMs;
  if (flags & kTransitionFlagResync) ResyncFrameClock();
  return static_cast<int32_t>(GetFrameTime());
}

// The alpha byte is dropped because DrawStarWipe puts its own alpha above these 24 bits.
void SetStarWipeColor(uint32_t rgb) { g_Transition.starColour = rgb & 0xFFFFFFu; }

int StepTransition(int32_t start, int32_t now) {
  if (g_GraphicsReady && IsSoftwareBackend()) return StepTransitionSoftware(start, now);
  if (!g_GraphicsReady || !DeviceMode()) return 1;
  // Subtracting as unsigned keeps the difference right when the clock wraps: from 0x7FFFFFF0 to
  // 0x80000010 is 32.
  const int32_t e = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start));
  const int32_t d = g_Transition.duration;
  // Greater, not equal: at e == d a last picture with full progress is still drawn, and 1 is
  // returned on a later call.
  if (e > d) return 1;
  // A duration of 0 or less has no middle to draw: it ends at once.
  if (d <= 0) return 1;
  if (g_Transition.kind == kTransitionPlugin) return DrawEffectPluginFrame(start, now);
  // A current time before the start, possible after a clock change, draws the first picture.
  DrawKind(g_Transition.kind, e < 0 ? 0 : e, d);
  return 0;
}

void RenderPlainFrame() {
  if (g_MouseCursor) Call(g_RenderHooks.updateCursor);
  BeginSceneAndClear();
  DrawAllObjects(kCurrentState, kMapped);
  EndSceneWithOverlays(kWithOverlays);
}

void EndTransitionD3D() {
  TransitionState& s = g_Transition;
  // Clean-up goes by kind, so kind must stay set until the end of this function.
  if (IsStarWipe(s.kind)) DestroyStarLayers();
  if (s.kind == kTransitionRule) FreeRuleResources();
  if (s.kind == kTransitionPlugin) EndEffectPlugin();
  const bool colourLayer = s.kind == (kTransitionFadeFrom | 1) || s.kind == (kTransitionFadeTo | 1);
  // The frame that ends a fade still shows the colour layer at its end
  // value, even when the fade was cut short: a scene the script builds next
  // and fades in from the same colour follows it without a frame of the old
  // scene between. The deletion is seen from the next frame on.
  if (colourLayer && s.fadeLayer) SetObjectAlpha(s.fadeLayer, s.kind == (kTransitionFadeTo | 1) ? 255 : 0, 0);
  RenderPlainFrame();
  if (colourLayer) DeleteFadeLayer();
  s.kind = 0;
}

bool InitScreenTiles() {
  if (!CreateTileTextures()) return false;
  TransitionState& s = g_Transition;
  // These pointers are overwritten, not freed. Anything still held here would be lost, so
  // FreeTransitionResources has to come before a second call.
  s.oldSurface = s.newSurface = s.outputSurface = nullptr;
  s.mask = nullptr;
  s.maskPixels = nullptr;
  s.fadeLayer = nullptr;
  for (GraphicObject*& layer : s.starLayers) layer = nullptr;
  s.starColour = 0xFFFFFF;
  s.kind = 0;
  ClearEffectPlugins();
  return true;
}

void FreeTransitionResources() {
  DestroyStarLayers();
  FreeRuleResources();
  DeleteFadeLayer();
  ReleaseTileTextures();
  // The textures are gone, so the tile loops must find nothing to draw.
  g_ScreenTileCount = 0;
  UnloadEffectPlugins();
  g_Transition.kind = 0;
}

void ReleaseTransitionForDeviceReset() {
  // Kind, duration, stars and the rule's memory surfaces are kept, so the transition can carry on
  // after the reset.
  ReleaseTileTextures();
  ReleaseEffectPluginForDeviceReset();
}

bool RestoreTransitionAfterDeviceReset() {
  if (!CreateTileTextures()) return false;
  const uint32_t kind = g_Transition.kind;
  // The new textures are empty, so both scenes are rendered and copied again. The rule transition
  // needs no capture: its frames live in memory and are uploaded at each step.
  CaptureTransitionFrames(kind);
  if (kind == kTransitionPlugin) RestartEffectPlugin();
  return true;
}

void ResetTransitionState() {
  TransitionState& s = g_Transition;
  DestroyStarLayers();
  FreeRuleResources();
  // The object table was reset below this folder: the fade layer went with it.
  s.fadeLayer = nullptr;
  // Must be tested before kind is cleared, or the plug-in would not be told that its transition
  // ended.
  if (s.kind == kTransitionPlugin) EndEffectPlugin();
  s.kind = 0;
  s.duration = 0;
  s.stepCount = 0;
  s.starColour = 0xFFFFFF;
}

void RegisterTransitionHooks() {
  RenderHooks& h = g_RenderHooks;
  // A wrapper because the hook takes no result; a failure to create the tiles is not reported
  // through it.
  h.initScreenTiles = [] { InitScreenTiles(); };
  h.freeTransitionResources = &FreeTransitionResources;
  h.endTransition = &EndTransitionD3D;
  h.renderPlainFrame = &RenderPlainFrame;
  h.releaseTransitionForDeviceReset = &ReleaseTransitionForDeviceReset;
  h.restoreTransitionAfterDeviceReset = &RestoreTransitionAfterDeviceReset;
  h.setUpFrameBars = [](int a, int b, int c, int d) { SetUpFrameBars(a, b, c, d); };
  h.freeFrameBars = [](int) { FreeFrameBars(); };
  h.drawFrameBars = [](int sel, int map) { DrawFrameBars(sel, map); };
  g_ObjectOwnedHooks.saveExtraStates = &SaveFrameBarStates;
}
