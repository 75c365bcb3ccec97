// The screen effect draws from the transition's screen tiles. Each frame's
// opacity pattern is built afresh in a region set that lives for the step.
#include "effects/screen_effect.h"

#include <cmath>

#include "base/frame_clock.h"
#include "core/capacities.h"
#include "effects/region_set.h"
#include "effects/transitions.h"
#include "graphics/draw_mode.h"
#include "graphics/frame_renderer.h"
#include "graphics/render_state.h"
#include "graphics/screen_map.h"
#include "platform/gl_device.h"
#include "ui/mouse_cursor.h"

namespace gpu = platform::gpu;

ScreenEffectState g_ScreenEffect;

namespace {

// The value a finished pattern reaches. Two finished patterns add up to 256, which BuildOverlaps
// limits to 255, full opacity.
constexpr float kHalf = 128.0f;
constexpr float kTexel = 1.0f / kScreenTileTexture;

bool DeviceMode() { return IsDeviceMode(g_RenderBackend); }

// A pattern rectangle whose value is a + bx * x + by * y, cut into one piece
// per screen-tile cell it covers.
void AddCut(RegionSet* set, int list, float x0, float y0, float x1, float y1, float a, float bx, float by) {
  // Each piece has to lie in a single tile because it is drawn with that tile's texture. Cells are
  // clipped to the screen first, and those the rectangle misses add nothing.
  for (int i = 0; i < g_ScreenTileCount; ++i) {
    const ScreenTile& t = g_ScreenTiles[i];
    float cx0 = static_cast<float>(t.x), cy0 = static_cast<float>(t.y);
    float cx1 = cx0 + kScreenTileStep, cy1 = cy0 + kScreenTileStep;
    if (cx1 > kScreenWidth) cx1 = kScreenWidth;
    if (cy1 > kScreenHeight) cy1 = kScreenHeight;
    const float px0 = x0 > cx0 ? x0 : cx0, px1 = x1 < cx1 ? x1 : cx1;
    const float py0 = y0 > cy0 ? y0 : cy0, py1 = y1 < cy1 ? y1 : cy1;
    if (px0 >= px1 || py0 >= py1) continue;
    // The value is linear in x and y, so taking it at each piece's corners keeps the ramp
    // continuous across tile borders.
    auto valueAt = [&](float x, float y) { return a + bx * x + by * y; };
    RegionRect r{px0,        px1, py0, py1, valueAt(px0, py0), valueAt(px1, py0), valueAt(px0, py1), valueAt(px1, py1),
                 t.textureB, i};
    set->Add(list, r);
  }
}

}  // namespace

// Adds the pattern of one phase at time t of d to a list, with values from 0 to 128. A kind
// without a case adds nothing, which leaves that phase invisible.
void AddScreenEffectPattern(RegionSet* set, int list, int32_t kind, int32_t t, int32_t d) {
  // Without a length the phase is complete at once.
  float f = d > 0 ? static_cast<float>(t) / static_cast<float>(d) : 1.0f;
  if (f < 0) f = 0;
  if (f > 1) f = 1;
  switch (kind) {
    case 1: AddCut(set, list, 0, 0, kScreenWidth, kScreenHeight, kHalf * f, 0, 0); break;
    case 2: {
      // A ramp 128 wide moves right, with full value behind it. At f = 0.5, pos is 704: the value
      // falls from 128 at x = 576 to 0 at x = 704, and everything left of 576 has 128. The travel
      // of 1408 includes the ramp's width, so the ramp can leave the screen completely.
      const float pos = std::trunc(1408.0f * f);
      AddCut(set, list, pos - 128, 0, pos, kScreenHeight, pos, -1, 0);
      if (pos - 128 > 0) AddCut(set, list, 0, 0, pos - 128, kScreenHeight, kHalf, 0, 0);
      break;
    }
    case 3: {
      // The mirror image, moving left: at f = 0.5 the ramp ends at 1408 - 704 = 704 and the area
      // right of it is full.
      const float pos = std::trunc(1408.0f * f);
      AddCut(set, list, kScreenWidth - pos, 0, 1408 - pos, kScreenHeight, -(kScreenWidth - pos), 1, 0);
      if (1408 - pos < kScreenWidth) AddCut(set, list, 1408 - pos, 0, kScreenWidth, kScreenHeight, kHalf, 0, 0);
      break;
    }
    case 4: {
      // Moves down; at f = 0.5, pos is 424 and the ramp covers y 296 to 424.
      const float pos = std::trunc(848.0f * f);
      AddCut(set, list, 0, pos - 128, kScreenWidth, pos, pos, 0, -1);
      if (pos - 128 > 0) AddCut(set, list, 0, 0, kScreenWidth, pos - 128, kHalf, 0, 0);
      break;
    }
    case 5: {
      // Moves up, with the full area below the ramp.
      const float pos = std::trunc(848.0f * f);
      AddCut(set, list, 0, kScreenHeight - pos, kScreenWidth, 848 - pos, -(kScreenHeight - pos), 0, 1);
      if (848 - pos < kScreenHeight) AddCut(set, list, 0, 848 - pos, kScreenWidth, kScreenHeight, kHalf, 0, 0);
      break;
    }
    default: break;
  }
}

// Returns the start time, or 0 when nothing was started because graphics or the device backend is
// not available.
int32_t BeginScreenEffect(int32_t inKind, int32_t outKind, int32_t phaseMs, int32_t outOffsetMs, uint32_t flags) {
  if (!g_GraphicsReady || !DeviceMode()) return 0;
  ScreenEffectState& s = g_ScreenEffect;
  s.inKind = inKind;
  s.outKind = outKind;
  s.phaseMs = phaseMs;
  s.outOffsetMs = outOffsetMs;
  // The phases may overlap: with phaseMs 400 and outOffsetMs 200 the second runs from 200 to 600,
  // and 600 is the total.
  s.total = phaseMs + outOffsetMs;
  CaptureTransitionFrames(1);
  // Comes before the frame time is read, so that both start times are taken from the resynced
  // clock.
  if (flags & kTransitionFlagResync) ResyncFrameClock();
  s.startTime = static_cast<int32_t>(GetFrameTime());
  s.outStartTime = s.startTime + outOffsetMs;
  return s.startTime;
}

// Draws one frame and returns 0, or returns 1 without drawing when the effect is over or cannot be
// drawn.
int StepScreenEffect(int32_t now) {
  if (!g_GraphicsReady || !DeviceMode()) return 1;
  const ScreenEffectState& s = g_ScreenEffect;
  const int32_t e = now - s.startTime;
  // A frame exactly at total is still drawn, with the second pattern complete.
  if (e > s.total) return 1;
  const int32_t d = s.phaseMs;
  RegionSet set;
  if (e > d) {
    // A finished first phase holds: kind 1 at 1 of 1 is the full value over the whole screen,
    // whatever inKind was.
    AddScreenEffectPattern(&set, 1, 1, 1, 1);
  } else {
    AddScreenEffectPattern(&set, 1, s.inKind, e, d);
  }
  const int32_t e2 = now - s.outStartTime;
  if (e2 > 0) AddScreenEffectPattern(&set, 2, s.outKind, e2, d);
  set.BuildOverlaps();
  set.ResetCursors();
  BeginSceneAndClear();
  SetDrawMode(kDrawModeTextured);
  // The pieces are laid over these tiles, so they have to be drawn first.
  DrawScreenTiles(true);
  while (const RegionRect* r = set.Next(3)) {
    if (r->tile < 0 || r->tile >= g_ScreenTileCount) continue;
    const ScreenTile& t = g_ScreenTiles[r->tile];
    // The value becomes the alpha of a white vertex, so the texture keeps its colours: 128 gives
    // 0x80FFFFFF.
    auto colour = [](float value) {
      long a = std::lround(value);
      if (a < 0) a = 0;
      if (a > 255) a = 255;
      return (static_cast<uint32_t>(a) << 24) | 0xFFFFFFu;
    };
    // The + 1 places the tile's left edge at texel 1 of its texture, not texel 0.
    const float u0 = (r->x0 - t.x + 1) * kTexel, u1 = (r->x1 - t.x + 1) * kTexel;
    const float v0 = (r->y0 - t.y + 1) * kTexel, v1 = (r->y1 - t.y + 1) * kTexel;
    const float x0 = MapXToScreen(r->x0 - 0.5f), x1 = MapXToScreen(r->x1 - 0.5f);
    const float y0 = MapYToScreen(r->y0 - 0.5f), y1 = MapYToScreen(r->y1 - 0.5f);
    const ScreenVertex v[4] = {{x0, y0, 0, 1, colour(r->tl), 0, u0, v0},
                               {x1, y0, 0, 1, colour(r->tr), 0, u1, v0},
                               {x0, y1, 0, 1, colour(r->bl), 0, u0, v1},
                               {x1, y1, 0, 1, colour(r->br), 0, u1, v1}};
    BindTexture(static_cast<DisplayTexture*>(r->texture));
    gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, v, sizeof(ScreenVertex));
  }
  BindTexture(nullptr);
  if (g_MouseCursor && g_RenderHooks.updateCursor) g_RenderHooks.updateCursor();
  EndSceneWithOverlays(kWithOverlays);
  return 0;
}

void ResetScreenEffectState() { g_ScreenEffect = ScreenEffectState{}; }
