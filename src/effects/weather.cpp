/*
 * Animates and draws three falling effects: rain streaks, snowflakes and pieces of an image, each
 * kept in its own global state. A Reset call restores the defaults and, for snow and petals, loads
 * the image; the parameter setters adjust them; Start spawns the whole field, and until then
 * Update and Draw do nothing. Updates move elements in a 3D space, project them through View and
 * store screen positions, which the draw calls read one depth layer at a time. Spawning and
 * drifting draw from one shared random generator, so adding or dropping a draw changes the values
 * that follow.
 */
#include "effects/weather.h"

#include <cmath>
#include <cstring>

#include "base/frame_clock.h"
#include "base/shared_routines.h"
#include "core/capacities.h"
#include "effects/effect_quads.h"
#include "graphics/draw_mode.h"
#include "graphics/graphic_object.h"
#include "graphics/object_creation.h"
#include "graphics/object_drawing.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/render_hooks.h"

RainState g_Rain;
PetalState g_Petals;
SnowState g_Snow;
// These words are only stored and cleared here; no effect reads them, so changing one does not
// alter a running weather.
int32_t g_SnowSettings[4];
int32_t g_RainSettings[8];
int32_t g_PetalSettings[8];

void StoreSnowSettings(const int32_t (&words)[4]) { std::memcpy(g_SnowSettings, words, sizeof g_SnowSettings); }
void StoreRainSettings(const int32_t (&words)[8]) { std::memcpy(g_RainSettings, words, sizeof g_RainSettings); }
void StorePetalSettings(const int32_t (&words)[8]) { std::memcpy(g_PetalSettings, words, sizeof g_PetalSettings); }

// Zeroes only the first word of each set and leaves the others as stored; ResetWeatherState zeroes
// them all.
void ClearWeatherSettings() {
  g_SnowSettings[0] = 0;
  g_RainSettings[0] = 0;
  g_PetalSettings[0] = 0;
}

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kRainNearLimit = 1.2f;
constexpr float kPetalNearLimit = 1.2f;
// In world units, tested before projection, so it is not a pixel row of the 720-line screen.
constexpr float kLeaveBelowY = 800.0f;
// A fresh draw in [0, 1) of the engine's repeatable generator.
float RandomUnit() { return static_cast<float>(EngineRand()) / 32768.0f; }

// The perspective of every effect: tilt in tenths of a degree about x.
struct View {
  float c = 1.0f, s = 0.0f;
  // A tilt of 100 is 10 degrees. It makes depth depend on y: at z = -1000 and y = 500 the depth
  // falls from 1000 to about 898, and the scale rises from 0.222 to about 0.248, so elements grow
  // as they fall.
  explicit View(int32_t tilt) {
    const float t = tilt ? static_cast<float>(tilt) * 6.28f / 3600.0f : 0.0f;
    c = std::cos(t);
    s = std::sin(t);
  }
  // The scale of a point, 0 behind the eye.
  float Scale(float y, float z) const {
    // The eye looks along negative z, so depth is positive for z below zero. The test also keeps
    // the division away from zero.
    const float d = -c * z - s * y;
    return d > 0 ? 1.0f / (d * 0.0045f) : 0.0f;
  }
  float ScreenY(float y, float z, float scale, float centre) const { return (c * y - s * z) * scale + centre; }
};

float Ease(float value, float goal, float fraction) { return value + (goal - value) * fraction; }

int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Truncation toward zero held inside the int range: a point next to the eye
// projects far off any screen, or to infinity.
int32_t Trunc(float v) {
  // Written as a negated comparison so that NaN, which fails every comparison, lands here too
  // instead of reaching the cast, where it would be undefined.
  if (!(v > -1e9f)) return -1000000000;
  if (v > 1e9f) return 1000000000;
  return static_cast<int32_t>(v);
}

bool InsideScreen(float x, float y) { return x > 0 && x < kScreenWidth && y > 0 && y < kScreenHeight; }

GraphicObject* LoadWeatherImage(const char* name) {
  if (!name || !*name) return nullptr;
  return CreateObjectFromName(name, -1, nullptr, 0, 1, nullptr);
}

// Takes the pointer by reference and nulls it, so a second release does nothing and the draw
// functions see that the image is gone.
void ReleaseImage(GraphicObject*& image) {
  if (image) DestroyObjectRecord(image, 1);
  image = nullptr;
}

// White with the element's alpha under the effect's.
uint32_t ImageColour(int32_t alpha, int32_t global) {
  // Alpha 128 under a global 128 gives 64. Both must lie in 0 to 255, or the shift below would
  // lose bits.
  const uint32_t a = global == 255 ? static_cast<uint32_t>(alpha) : static_cast<uint32_t>(alpha * global / 255);
  return (a << 24) | 0xFFFFFFu;
}

int32_t FadeInAlpha(int32_t fadeIn, uint32_t start) {
  // Linear in elapsed time: 400 ms into a fade of 1000 gives 102. A result outside 0 to 255 counts
  // as a finished fade.
  const int32_t a = MulDiv(static_cast<int32_t>(GetFrameTime() - start), 255, fadeIn);
  return (a >= 256 || a < 0) ? 255 : a;
}

// --- rain ---------------------------------------------------------------------

void SpawnStreak(RainStreak& s) {
  const RainState& r = g_Rain;
  const float a = r.direction + (RandomUnit() - 0.5f) * r.spread;
  s.y = -500.0f - RandomUnit() * 2000.0f;
  s.x = (RandomUnit() - 0.5f) * 2000.0f;
  const float sa = std::sin(a), ca = std::cos(a);
  // Slides the start point back along the fall line, so that a streak falling from y = -1500
  // passes y = 0 at the x first drawn. Without this a slanted rain would miss one side of the
  // screen.
  const float shift = s.y / std::tan(a);
  if (sa > 0) s.x += shift;
  if (sa < 0) s.x -= shift;
  const float v = (RandomUnit() - 0.5f) * 0.4f + r.speed;
  s.dx = ca * v;
  s.dy = sa * v;
  // The tail lies one frame's travel behind the head, the same shape MoveStreak keeps up with
  // single steps.
  s.tailX = s.x - s.dx;
  s.tailY = s.y - s.dy;
  for (int k = 0; k < 2; ++k) {
    const float sign = k == 0 ? 1.0f : -1.0f;
    // The two side corners sit a third of a step behind the head, so the widest part of the streak
    // is near its front.
    s.sideX[k] = s.x - s.dx / 3 + sign * s.width * sa;
    s.sideY[k] = s.y - s.dy / 3 + sign * s.width * ca;
  }
  s.visible = 0;
}

void MoveStreak(RainStreak& s, float steps) {
  // The old head becomes the new tail, so this has to come before the head moves. With several
  // steps at once the streak is that many steps long until the next single move.
  s.tailX = s.x;
  s.tailY = s.y;
  s.x += s.dx * steps;
  s.y += s.dy * steps;
  for (int k = 0; k < 2; ++k) {
    s.sideX[k] += s.dx * steps;
    s.sideY[k] += s.dy * steps;
  }
}

void ProjectStreak(RainStreak& s, const View& view, int32_t tilt) {
  const float px[4] = {s.x, s.sideX[0], s.sideX[1], s.tailX};
  const float py[4] = {s.y, s.sideY[0], s.sideY[1], s.tailY};
  float headScale = s.scale;
  for (int k = 0; k < 4; ++k) {
    // Without tilt, depth does not depend on y, so the scale stored by StartRain serves all four
    // corners. It stays valid over respawns because SpawnStreak leaves z alone.
    if (tilt == 0) {
      s.cornerX[k] = s.scale * 1.5f * px[k] + 512.0f;
      s.cornerY[k] = s.scale * py[k] + 307.0f;
    } else {
      // Under tilt each corner has its own depth and needs its own scale; only the head's decides
      // the respawn below.
      const float sc = view.Scale(py[k], s.z);
      if (k == 0) headScale = sc;
      s.cornerX[k] = sc * 1.5f * px[k] + 512.0f;
      s.cornerY[k] = view.ScreenY(py[k], s.z, sc, 307.0f);
    }
  }
  if (headScale > kRainNearLimit || s.y > kLeaveBelowY) {
    SpawnStreak(s);
    return;
  }
  s.visible = (InsideScreen(s.cornerX[0], s.cornerY[0]) || InsideScreen(s.cornerX[3], s.cornerY[3])) ? 1 : 0;
}

void BringStreakIn(RainStreak& s) {
  s.inUse = 1;
  // The layer can be fixed here because z changes only in the Start call, which also clears inUse.
  s.layer = s.z <= kWeatherBackDepth ? 0 : 1;
  s.brightness = s.layer == 0 ? 50 + RandomInt(78) : 100 + RandomInt(50);
}

void DrawRain(int layer, int map) {
  if (!g_Rain.running) return;
  BindTexture(nullptr);
  SetDrawMode(kRainDrawMode);
  EffectQuadBatch batch;
  for (const RainStreak& s : g_Rain.streaks) {
    if (!s.inUse || !s.visible || s.layer != layer) continue;
    const uint32_t b = static_cast<uint32_t>(s.brightness) & 0xFF;
    // Copies the brightness into alpha and all three colour channels: 100 becomes 0x64646464. Head
    // and tail get 0, so the streak fades out towards both ends.
    const uint32_t grey = b * 0x01010101u;
    const ScreenVertex q[4] = {EffectVertex(s.cornerX[0], s.cornerY[0], 0, 0, 0, map),
                               EffectVertex(s.cornerX[1], s.cornerY[1], grey, 0, 0, map),
                               EffectVertex(s.cornerX[2], s.cornerY[2], grey, 0, 0, map),
                               EffectVertex(s.cornerX[3], s.cornerY[3], 0, 0, 0, map)};
    batch.Add(q);
  }
}

// --- falling images -----------------------------------------------------------

void BuildPetalStrips(PetalState& p) {
  for (int j = 0; j < kPetalStrips; ++j) {
    PetalStrip& s = p.strips[j];
    s.frames = kPetalStripFrames;
    if (p.stripMode == 2) {
      s.cellSize = 40;
      s.step = 40.0f / 256.0f;
      // Each strip has nine cells in a sheet six cells wide. Strip 1 starts at cell 9; its frame 9
      // steps back to cell 16, which is column 4, row 2. The modulo makes strips repeat after
      // four.
      const int a = 9 * (j % 4);
      for (int k = 0; k < kPetalStripFrames; ++k) {
        const int cell = k <= 8 ? a + k : a + 16 - k;  // there and back again
        s.u[k] = static_cast<float>(1 + 42 * (cell % 6)) / 256.0f;
        s.v[k] = static_cast<float>(1 + 42 * (cell / 6)) / 256.0f;
      }
    } else {
      s.cellSize = 64;
      s.step = 63.0f / 256.0f;
      // Here j plays no part, so the strips are all alike: frame 5 is column 1, row 1 and starts
      // at 64 / 256 in both directions.
      for (int k = 0; k < kPetalStripFrames; ++k) {
        s.u[k] = static_cast<float>(1 + 63 * (k % 4)) / 256.0f;
        s.v[k] = static_cast<float>(1 + 63 * (k / 4)) / 256.0f;
      }
    }
  }
}

void SpawnPetal(FallingImage& e) {
  const PetalState& p = g_Petals;
  e.flutter = 0;
  e.fade = 0;
  e.x = (RandomUnit() - 0.5f) * 2000.0f;
  e.y = RandomUnit() * -2000.0f;
  e.vx = e.targetVx = (RandomUnit() - 0.5f) * 4.0f + p.drift;
  e.vy = e.targetVy = (RandomUnit() - 0.5f) * 0.4f + p.speed;
  // The swing is the full width of the draw: 0.175 gives at most 0.0875 radians per frame either
  // way. The second target, three times as fast, is used in flutter state 3.
  e.rotationSpeed = e.rotationTarget[0] = (RandomUnit() - 0.5f) * p.swing;
  e.rotationTarget[1] = e.rotationTarget[0] * 3.0f;
}

// A small state machine stepped once per frame. States 0 and 1 alternate between the element's own
// sideways speed and the common drift; now and then state 1 leads through 2 into 3, a faster,
// quicker-spinning fall, and state 4 returns to 0. The random number is drawn before the switch,
// so each call uses exactly one whatever the state.
void FlutterPetal(FallingImage& e) {
  const PetalState& p = g_Petals;
  const float r = RandomUnit();
  switch (e.flutter) {
    case 0:
      e.vx = Ease(e.vx, e.targetVx, 0.02f);
      e.vy = Ease(e.vy, e.targetVy, 0.02f);
      e.rotationSpeed = Ease(e.rotationSpeed, e.rotationTarget[0], 0.02f);
      if (r > 0.5f) e.flutter = 1;
      break;
    case 1:
      e.vx = Ease(e.vx, p.drift, 0.2f);
      e.vy = Ease(e.vy, e.targetVy, 0.02f);
      e.rotationSpeed = Ease(e.rotationSpeed, e.rotationTarget[0], 0.02f);
      // The rarer case must be tested first, as values above 0.99 also pass the 0.9 test. About 1
      // frame in 100 goes to the fast fall and 9 in 100 go back to state 0.
      if (r > 0.99f) {
        e.flutter = 2;
      } else if (r > 0.9f) {
        e.flutter = 0;
      }
      break;
    case 2:
      // Done in a state of its own that lasts one frame, so the target is tripled once and not on
      // each frame of the fast fall.
      e.targetVy *= 3.0f;
      e.flutter = 3;
      break;
    case 3:
      e.vx = Ease(e.vx, e.targetVx, 0.02f);
      e.vy = Ease(e.vy, e.targetVy, 0.02f);
      e.rotationSpeed = Ease(e.rotationSpeed, e.rotationTarget[1], 0.02f);
      if (r > 0.95f) e.flutter = 4;
      break;
    default:
      e.targetVy /= 3.0f;
      e.flutter = 0;
      break;
  }
}

// Fades an element out past the near limit or the bottom, in otherwise;
// false when it was respawned.
template <typename E, typename Spawn>
bool FadeAtEdges(E& e, float scale, float nearLimit, Spawn spawn) {
  if (scale > nearLimit || e.y > kLeaveBelowY) {
    // A tenth per frame, so a full fade takes about ten frames. The respawn waits until the fade
    // is used up, which keeps elements from vanishing at full strength; the spawn function sets
    // the fade back to 0.
    if (e.fade > 0) e.fade -= 0.1f;
    if (e.fade <= 0) {
      spawn(e);
      return false;
    }
  } else if (e.fade < 1.0f) {
    e.fade += 0.1f;
  }
  return true;
}

void StepPetal(FallingImage& e, const View& view) {
  PetalState& p = g_Petals;
  // A period of 20 changes the picture every 20 steps. With a period of zero or less the picture
  // never changes.
  if (e.framePeriod > 0 && e.frameCounter >= e.framePeriod - 1) {
    e.frameCounter = 0;
    e.frame = (e.frame + 1) % kPetalStripFrames;
  } else {
    ++e.frameCounter;
  }
  e.x += e.vx;
  e.y += e.vy;
  e.rotation += e.rotationSpeed;
  FlutterPetal(e);
  const float r = RandomUnit();
  // One number picks between the two: roughly 0.6% of frames draw a new sideways target and 0.8% a
  // new falling speed. FlutterPetal eases towards them, so the path bends without jumps.
  if (r > 0.994f) {
    e.targetVx = (RandomUnit() - 0.5f) * 4.0f + p.drift;
  } else if (r > 0.986f) {
    e.targetVy = (RandomUnit() - 0.5f) * 0.4f + p.speed;
  }
  const float scale = view.Scale(e.y, e.z);
  const float px = scale * 1.78f * e.x + 640.0f;
  const float py = view.ScreenY(e.y, e.z, scale, 360.0f);
  // After a respawn the projection above belongs to the old place, so the step ends here and the
  // stored screen values stay as they were for this frame.
  if (!FadeAtEdges(e, scale, kPetalNearLimit, SpawnPetal)) return;
  // Class 0, a scale below 1/15, is not shown. That also hides elements behind the eye, whose
  // scale is 0.
  const int32_t sizeClass = ClampInt(Trunc(scale * 15.0f), 0, 9);
  const int32_t alpha = ClampInt(Trunc(e.fade * 255.0f), 0, 255);
  // Any strip would do, as BuildPetalStrips gives them all the same cell size.
  const int32_t cell = p.strips[0].cellSize;
  const int32_t sx = Trunc(px - static_cast<float>(cell / 2));
  const int32_t sy = Trunc(py - static_cast<float>(cell / 2));
  if (sx > -cell && sx < kScreenWidth && sy > -cell && sy < kScreenHeight && sizeClass >= 1) {
    e.visible = 1;
    e.screenX = sx;
    e.screenY = sy;
    e.alpha = alpha;
    // At scale 0.222 and size 63 this is about 21 pixels.
    e.drawnSize = scale * e.size * 1.5f;
  } else {
    e.visible = 0;
  }
}

void DrawPetals(int layer, int map) {
  const PetalState& p = g_Petals;
  if (!p.running || !p.image) return;
  BindTexture(GetObjectTileTexture(p.image, 0));
  SetDrawMode(0);
  EffectQuadBatch batch;
  for (const FallingImage& e : p.elements) {
    if (!e.inUse || !e.visible || e.layer != layer) continue;
    // The clamps keep both table reads in bounds whatever the element holds.
    const PetalStrip& strip = p.strips[ClampInt(e.strip, 0, kPetalStrips - 1)];
    const int f = ClampInt(e.frame, 0, kPetalStripFrames - 1);
    const float u = strip.u[f], v = strip.v[f], st = strip.step;
    const float half = e.drawnSize * 0.5f;
    const float cx = static_cast<float>(e.screenX) + half, cy = static_cast<float>(e.screenY) + half;
    const float c = std::cos(e.rotation), s = std::sin(e.rotation);
    const uint32_t colour = ImageColour(e.alpha, p.globalAlpha);
    const float dxs[4] = {-half, half, -half, half}, dys[4] = {-half, -half, half, half};
    const float us[4] = {u, u + st, u, u + st}, vs[4] = {v, v, v + st, v + st};
    ScreenVertex q[4];
    for (int k = 0; k < 4; ++k) {
      // Rotates the corners about the centre; as screen y grows downwards, a positive angle turns
      // counter-clockwise.
      q[k] = EffectVertex(cx + dxs[k] * c + dys[k] * s, cy - dxs[k] * s + dys[k] * c, colour, us[k], vs[k], map);
    }
    batch.Add(q);
  }
}

// --- snow ------------------------------------------------------------------

void SpawnFlake(Snowflake& f) {
  f.fade = 0;
  f.x = (RandomUnit() - 0.5f) * 2000.0f;
  f.y = -500.0f - RandomUnit() * 2000.0f;
  f.vx = f.targetVx = (RandomUnit() - 0.5f) * 4.0f;
  f.vy = f.targetVy = (RandomUnit() - 0.5f) * 0.4f + g_Snow.speed;
}

void StepFlake(Snowflake& f, const View& view) {
  SnowState& sn = g_Snow;
  f.x += f.vx;
  f.y += f.vy;
  f.vx = Ease(f.vx, f.targetVx, 0.02f);
  f.vy = Ease(f.vy, f.targetVy, 0.02f);
  const float r = RandomUnit();
  if (r > 0.994f) {
    f.targetVx = (RandomUnit() - 0.5f) * 4.0f;
  } else if (r > 0.986f) {
    f.targetVy = (RandomUnit() - 0.5f) * 0.4f + sn.speed;
  }
  const float scale = view.Scale(f.y, f.z);
  const float px = scale * 1.78f * f.x + 640.0f;
  const float py = view.ScreenY(f.y, f.z, scale, 360.0f);
  if (!FadeAtEdges(f, scale, sn.nearLimit, SpawnFlake)) return;
  const int32_t sizeClass = ClampInt(Trunc(scale * 15.0f), 0, 9);
  const int32_t alpha = ClampInt(Trunc(f.fade * 255.0f), 0, 255);
  // The offset of 16 and the bounds of -31 are fixed and do not follow the image width.
  const int32_t sx = Trunc(px - 16.0f);
  const int32_t sy = Trunc(py - 16.0f);
  if (sx >= -31 && sx < kScreenWidth && sy >= -31 && sy < kScreenHeight && sizeClass >= 1) {
    f.visible = 1;
    f.screenX = sx;
    f.screenY = sy;
    f.alpha = alpha;
    // Flakes come in steps of a tenth of the image: scale 0.222 is class 3, so a 32-pixel image is
    // drawn 12.8 pixels wide. Class 9 gives the full width.
    f.drawnSize = static_cast<float>((sizeClass + 1) * sn.imageWidth) / 10.0f;
  } else {
    f.visible = 0;
  }
}

// One frame of the flakes, without the fade-in.
void StepSnow() {
  SnowState& sn = g_Snow;
  // One more flake joins per frame, so a count of 256 takes 256 frames to fill. A lowered count
  // takes effect at once.
  if (sn.active < sn.count) {
    ++sn.active;
  } else {
    sn.active = sn.count;
  }
  const View view(sn.tilt);
  for (int i = 0; i < kSnowFlakes; ++i) {
    Snowflake& f = sn.flakes[i];
    // Flakes beyond the active number keep moving while they are visible. Lowering the count from
    // 256 to 100 thus lets the surplus leave the screen instead of blinking out.
    if (i >= sn.active && !(f.inUse && f.visible)) continue;
    if (!f.inUse) {
      f.inUse = 1;
      f.layer = f.z <= kWeatherBackDepth ? 0 : 1;
    }
    StepFlake(f, view);
  }
}

void DrawSnow(int layer, int map) {
  const SnowState& sn = g_Snow;
  if (!sn.running || !sn.image) return;
  BindTexture(GetObjectTileTexture(sn.image, 0));
  SetDrawMode(0);
  EffectQuadBatch batch;
  for (const Snowflake& f : sn.flakes) {
    if (!f.inUse || !f.visible || f.layer != layer) continue;
    const uint32_t colour = ImageColour(f.alpha, sn.globalAlpha);
    const float x0 = static_cast<float>(f.screenX), y0 = static_cast<float>(f.screenY);
    const float xs[4] = {x0, x0 + f.drawnSize, x0, x0 + f.drawnSize};
    const float ys[4] = {y0, y0, y0 + f.drawnSize, y0 + f.drawnSize};
    ScreenVertex q[4];
    for (int k = 0; k < 4; ++k) q[k] = EffectVertex(xs[k], ys[k], colour, sn.u[k], sn.v[k], map);
    batch.Add(q);
  }
}

}  // namespace

// --- rain -------------------------------------------------------------------

namespace {

// The streak table (about 1 MB) is written only once a rain starts; until
// then it is all zero and is left alone, so its pages are never mapped.
bool g_RainStreaksWritten = false;

void ClearStreakMarks() {
  if (!g_RainStreaksWritten) return;
  for (RainStreak& s : g_Rain.streaks) {
    s.inUse = 0;
    s.visible = 0;
  }
}

}  // namespace

void ResetRain() {
  RainState& r = g_Rain;
  r.speed = 10.0f;
  r.count = 256;
  r.tilt = 0;
  r.direction = 90.0f;
  r.spread = 10.0f;
  r.lengthParam = 200;
  r.widthParam = 100;
  r.running = 0;
  ClearStreakMarks();
}

// Numbers 0-2 are taken and change nothing.
bool SetRainParam(int32_t number, int32_t value) {
  RainState& r = g_Rain;
  switch (number) {
    case 0:
    case 1:
    case 2: return true;
    case 3: r.tilt = value; return true;
    case 4: r.speed = static_cast<float>(value) * 0.1f; return true;
    case 5: r.count = ClampInt(value, 0, kRainStreaks); return true;
    case 7: r.lengthParam = value; return true;
    case 8: r.widthParam = value; return true;
    // Tenths of a degree from straight down: 0 gives a quarter turn, 100 gives 80 degrees, leaning
    // to the right, and 900 is level. Direction, spread and speed reach a streak when it next
    // spawns.
    case 9: r.direction = (static_cast<float>(900 - value) / 3600.0f) * kTwoPi; return true;
    case 10: r.spread = static_cast<float>(value) / 3600.0f * kTwoPi; return true;
    default: return false;
  }
}

// Spawns every streak; with steps the field starts as if it had fallen that
// many frames. A running rain is left alone.
void StartRain(int32_t steps) {
  RainState& r = g_Rain;
  if (r.running) return;
  g_RainStreaksWritten = true;
  for (RainStreak& s : r.streaks) {
    s.inUse = 0;
    s.z = (RandomUnit() - 0.7f) * 2000.0f;
    // Must equal View::Scale at zero tilt, since ProjectStreak uses it in that case.
    s.scale = s.z < 0 ? 1.0f / (-s.z * 0.0045f) : 0.0f;
    s.length = RandomInt(r.lengthParam) + r.lengthParam / 2;
    // Needed before SpawnStreak, which places the side corners with it. The parameter is in
    // hundredths: 100 gives widths from 0.5 up.
    s.width = static_cast<float>(RandomInt(r.widthParam) + r.widthParam / 2) / 100.0f;
    SpawnStreak(s);
  }
  r.active = 0;
  if (steps > 0) {
    // Skips the one-per-frame build-up. At speed 10 straight down, 100 steps move starts of -500
    // to -2500 to about 500 to -1500. With 400 steps even the highest would pass 800, and the
    // whole field would start over at the top.
    r.active = r.count;
    const View view(r.tilt);
    for (int i = 0; i < r.active; ++i) {
      RainStreak& s = r.streaks[i];
      BringStreakIn(s);
      MoveStreak(s, static_cast<float>(steps));
      ProjectStreak(s, view, r.tilt);
    }
  }
  r.running = 1;
}

// Hides the rain at once, since drawing tests this flag too. A later StartRain spawns everything
// anew and does not resume.
void StopRain() { g_Rain.running = 0; }

void ClearRain() {
  RainState& r = g_Rain;
  r.running = 0;
  r.active = 0;
  ClearStreakMarks();
}

void UpdateRain() {
  RainState& r = g_Rain;
  if (!r.running) return;
  if (r.active < r.count) {
    ++r.active;
  } else {
    r.active = r.count;
  }
  const View view(r.tilt);
  for (int i = 0; i < kRainStreaks; ++i) {
    RainStreak& s = r.streaks[i];
    if (i >= r.active && !(s.inUse && s.visible)) continue;
    if (!s.inUse) BringStreakIn(s);
    // Move before projecting: the projection reads the head, sides and tail that the move has just
    // set.
    MoveStreak(s, 1.0f);
    ProjectStreak(s, view, r.tilt);
  }
}

// --- falling images -------------------------------------------------------

bool ResetPetals(const char* imageName) {
  PetalState& p = g_Petals;
  // The old image goes first, so a failed load leaves no image, and DrawPetals then draws nothing.
  ReleaseImage(p.image);
  p.speed = 12.0f;
  p.swing = 0.175f;
  p.stripMode = 0;
  p.count = 256;
  p.tilt = 0;
  p.running = 0;
  p.fadeIn = 0;
  p.drift = 0;
  p.framePeriodBase = 20;
  p.image = LoadWeatherImage(imageName);
  if (!p.image) return false;
  p.size = 63.0f;
  for (FallingImage& e : p.elements) e.inUse = 0;
  return true;
}

// Tilt and count act from the next update. Size, strip mode and frame period are read only by
// StartPetals, so setting them during a run waits for the next start. Unknown numbers return
// false.
bool SetPetalParam(int32_t number, int32_t value) {
  PetalState& p = g_Petals;
  switch (number) {
    case 0:
    case 1:
    case 2: return true;
    case 3: p.tilt = value; return true;
    case 4: p.speed = static_cast<float>(value) * 0.1f; return true;
    case 5: p.count = ClampInt(value, 0, kPetalCount); return true;
    case 7: p.fadeIn = value; return true;
    case 8: p.drift = static_cast<float>(value); return true;
    case 9: p.size = static_cast<float>(value); return true;
    case 10: p.swing = static_cast<float>(value) / 1000.0f; return true;
    case 11: p.framePeriodBase = value; return true;
    // Only modes 0 to 2 have strips; anything else plays mode 0's.
    case 12: p.stripMode = (value >= 0 && value <= 2) ? value : 0; return true;
    default: return false;
  }
}

void StartPetals() {
  PetalState& p = g_Petals;
  if (p.running) return;
  // Done at each start because the strip mode may have changed since the last one.
  BuildPetalStrips(p);
  for (FallingImage& e : p.elements) {
    e.inUse = 0;
    e.visible = 0;
    e.z = (RandomUnit() - 0.7f) * 2000.0f;
    e.size = p.size;
    SpawnPetal(e);
    e.rotation = 0;
    e.strip = p.stripMode == 2 ? RandomInt(5) : RandomInt(4);
    e.frameCounter = 0;
    e.frame = 0;
    e.framePeriod = p.stripMode == 2 ? RandomInt(p.framePeriodBase) + 1 : RandomInt(24) - 12 + p.framePeriodBase;
  }
  p.active = 0;
  p.globalAlpha = 255;
  p.running = 1;
}

void StopPetals() { g_Petals.running = 0; }

// Unlike StopPetals this also frees the image, so ResetPetals has to load one before petals can be
// drawn again.
void ClearPetals() {
  PetalState& p = g_Petals;
  p.running = 0;
  p.active = 0;
  for (FallingImage& e : p.elements) {
    e.inUse = 0;
    e.visible = 0;
  }
  ReleaseImage(p.image);
}

void UpdatePetals() {
  PetalState& p = g_Petals;
  if (!p.running) return;
  if (p.active < p.count) {
    ++p.active;
  } else {
    p.active = p.count;
  }
  const View view(p.tilt);
  for (int i = 0; i < kPetalCount; ++i) {
    FallingImage& e = p.elements[i];
    if (i >= p.active && !(e.inUse && e.visible)) continue;
    if (!e.inUse) {
      e.inUse = 1;
      e.layer = e.z <= kWeatherBackDepth ? 0 : 1;
    }
    StepPetal(e, view);
  }
  if (p.fadeIn && p.globalAlpha < 255) p.globalAlpha = FadeInAlpha(p.fadeIn, p.fadeStart);
}

// --- snow -----------------------------------------------------------------

bool ResetSnow(const char* imageName) {
  SnowState& sn = g_Snow;
  ReleaseImage(sn.image);
  sn.speed = 12.0f;
  sn.nearLimit = 12.0f;
  sn.count = 256;
  sn.tilt = 0;
  sn.running = 0;
  sn.fadeIn = 0;
  sn.image = LoadWeatherImage(imageName);
  if (!sn.image) return false;
  GetObjectSize(sn.image, &sn.imageWidth, &sn.imageHeight);
  // Has to run before the texture corners are read from the object's geometry. They are copied
  // once here, so a different image needs another ResetSnow.
  ComputeObjectQuads(sn.image);
  const QuadRow& uv = sn.image->current.geometry.uvs[0];
  for (int k = 0; k < 4; ++k) {
    sn.u[k] = uv.x[k];
    sn.v[k] = uv.y[k];
  }
  for (Snowflake& f : sn.flakes) f.inUse = 0;
  return true;
}

bool SetSnowParam(int32_t number, int32_t value) {
  SnowState& sn = g_Snow;
  switch (number) {
    case 0:
    case 1:
    case 2: return true;
    case 3: sn.tilt = value; return true;
    case 4: sn.speed = static_cast<float>(value) * 0.1f; return true;
    case 5: sn.count = ClampInt(value, 0, kSnowFlakes); return true;
    case 7: sn.fadeIn = value; return true;
    // In tenths of the projection scale: 120 gives the default 12, reached at a depth of about 18
    // units untilted.
    case 8: sn.nearLimit = static_cast<float>(value) * 0.1f; return true;
    default: return false;
  }
}

// With a fade-in the flakes start as if they had fallen for 100 frames and
// the whole snow fades in from then on.
void StartSnow() {
  SnowState& sn = g_Snow;
  if (sn.running) return;
  for (Snowflake& f : sn.flakes) {
    f.inUse = 0;
    f.visible = 0;
    f.z = (RandomUnit() - 0.7f) * 2000.0f;
    f.size = static_cast<float>(sn.imageWidth);
    SpawnFlake(f);
  }
  sn.active = 0;
  if (sn.fadeIn) {
    // StepSnow does not test the running flag, so it can be used before the start. Flakes join one
    // per call: with a count of 100 or more, flake 0 gets 100 steps and flake 99 only one.
    for (int i = 0; i < 100; ++i) StepSnow();
    sn.globalAlpha = 0;
    sn.fadeStart = GetFrameTime();
  } else {
    sn.globalAlpha = 255;
  }
  sn.running = 1;
}

void StopSnow() { g_Snow.running = 0; }

void ClearSnow() {
  SnowState& sn = g_Snow;
  sn.running = 0;
  sn.active = 0;
  for (Snowflake& f : sn.flakes) {
    f.inUse = 0;
    f.visible = 0;
  }
  ReleaseImage(sn.image);
}

void UpdateSnow() {
  SnowState& sn = g_Snow;
  if (!sn.running) return;
  StepSnow();
  // Stops asking for the time once full alpha is reached.
  if (sn.fadeIn && sn.globalAlpha < 255) sn.globalAlpha = FadeInAlpha(sn.fadeIn, sn.fadeStart);
}

void UpdateWeather() {
  UpdateSnow();
  UpdateRain();
  UpdatePetals();
}

// The argument selects the layer: 0 for elements at or beyond the back depth, 1 for nearer ones.
// Within a layer, rain is drawn after snow and petals after both.
void DrawWeather(int front, int map) {
  DrawSnow(front, map);
  DrawRain(front, map);
  DrawPetals(front, map);
}

void RegisterWeatherHooks() {
  RenderHooks& h = g_RenderHooks;
  h.updateWeather = &UpdateWeather;
  h.drawWeather = &DrawWeather;
}

void ResetWeatherState() {
  ClearSnow();
  ClearPetals();
  ClearRain();
  // Only rain gets its defaults back here; those of snow and petals return with their own Reset
  // calls, which also load an image.
  ResetRain();
  for (int32_t& w : g_SnowSettings) w = 0;
  for (int32_t& w : g_RainSettings) w = 0;
  for (int32_t& w : g_PetalSettings) w = 0;
}
