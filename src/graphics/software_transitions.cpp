/*
 * Composes screen transitions on the CPU, pixel by pixel, into g_SoftwareFrame. A start function
 * records the kind, duration and step count in g_SoftwareTransition and returns the frame time;
 * kinds with a picture of their own also capture the old and the new frame then. The caller passes
 * that time back to StepTransitionSoftware, which turns the elapsed share into a picture, and
 * calls FinishTransitionSoftware once the step reports the end. CreateTransitionSurfacesSoftware
 * has to run before the starts: without both surfaces the capture does nothing and the captured
 * kinds draw nothing.
 */
#include "graphics/software_transitions.h"

#include <cstring>
#include <new>

#include "base/frame_clock.h"
#include "base/shared_routines.h"
#include "core/capacities.h"
#include "graphics/draw_mode.h"
#include "graphics/graphic_pool.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/pixel_effects.h"
#include "graphics/pixel_surfaces.h"
#include "graphics/render_state.h"
#include "graphics/software_renderer.h"
#include "graphics/transition_codes.h"

SoftwareTransition g_SoftwareTransition = {};

namespace {

// The kinds whose frames are captured at the start and shown at the end.
bool Captures(uint32_t kind) {
  // The rule kind, 1000, lies past the table's last row and would read as having no picture, so it
  // is named here.
  return TransitionKindRowOf(kind).software != SoftwarePicture::kNoSoftwarePicture || kind == kTransitionRule;
}

void DeleteLayer() {
  SoftwareTransition& t = g_SoftwareTransition;
  if (t.layer) DeleteObject(t.layer);
  t.layer = nullptr;
}

// Works on a half-built mask too: StartRuleTransitionSoftware calls it when the object exists but
// its values could not be taken.
void DropMask() {
  SoftwareTransition& t = g_SoftwareTransition;
  if (t.mask) DeleteObjectDeferred(t.mask);
  t.mask = nullptr;
  delete[] t.maskValues;
  t.maskValues = nullptr;
}

uint32_t* Frame() { return g_SoftwareFrame ? g_SoftwareFrame->pixels : nullptr; }

// Copies the part r of the old or new frame to (x, y) of the software frame.
void Put(bool useOld, int x, int y, const PixelRect& r) {
  const SoftwareTransition& t = g_SoftwareTransition;
  CopySurfaceRectTo(g_SoftwareFrame, useOld ? t.oldFrame : t.newFrame, r, x, y);
}
void PutSame(bool useOld, const PixelRect& r) { Put(useOld, r.left, r.top, r); }

// Each channel becomes (old * (255 - p) + new * p) / 255. With p = 51, an old 200 and a new 100
// give (200 * 204 + 100 * 51) / 255 = 180. The flat index relies on the three surfaces having rows
// of exactly kScreenWidth pixels.
void CrossFade(int p) {
  const SoftwareTransition& t = g_SoftwareTransition;
  uint32_t* out = Frame();
  const uint32_t* o = t.oldFrame->pixels;
  const uint32_t* n = t.newFrame->pixels;
  const uint32_t q = 255 - static_cast<uint32_t>(p), r = static_cast<uint32_t>(p);
  for (size_t i = 0; i < static_cast<size_t>(kScreenWidth) * kScreenHeight; ++i) {
    uint32_t v = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) v |= ((((o[i] >> s) & 0xFF) * q + ((n[i] >> s) & 0xFF) * r) / 255) << s;
    out[i] = v;
  }
}

// Rows (or columns) of 16 that grow one line a step behind a front moving 16
// a step, as the device draws them.
void Blinds(int n, bool columns) {
  // With n = 20 on rows the front is at 320: the old frame fills 96 to 720, the band at 320 shows
  // 1 new line, the one at 304 shows 2, and so on to 15 lines at 96. Above 96 the picture is
  // wholly new.
  const int limit = columns ? kScreenWidth : kScreenHeight;
  auto part = [&](bool useOld, int a, int b) {
    PutSame(useOld, columns ? PixelRect{a, 0, b, kScreenHeight} : PixelRect{0, a, kScreenWidth, b});
  };
  const int front = 16 * n;
  int done = front - 224;
  // The 224 lines behind the front are 14 bands of 16; what lies further back is finished. The
  // clamp holds the value on the screen while the front is still near the start or already past
  // the end.
  done = done < 0 ? 0 : (done > limit ? limit : done);
  // The old frame goes down first because the new lines are drawn over it.
  if (done < limit) part(true, done, limit);
  for (int k = 0; k < 15; ++k) {
    const int start = front - 16 * k;
    if (start < limit) part(false, start, start + k + 1 > limit ? limit : start + k + 1);
    // The next band would start before the screen's edge, so nothing behind it is finished yet.
    // This also keeps start from going negative.
    if (front - 16 * (k + 1) < 0) return;
  }
  int end = front - 224;
  if (end > limit) end = limit;
  if (end > 0) part(false, 0, end);
}

// One frame resampled about the screen centre and blended by alpha over
// what is there.
void ScaledFrame(bool useOld, float scale, int alpha) {
  // Works backwards from each screen pixel to the frame pixel it shows, so enlarging leaves no
  // holes. At scale 2, x = 0 reads 640 + (0.5 - 640) / 2 = 320.25, column 320. Scales below 1
  // would reach outside the frame; those pixels are skipped and keep what is there.
  if (alpha <= 0 || scale <= 0.0f) return;
  const SoftwareTransition& t = g_SoftwareTransition;
  const uint32_t* src = useOld ? t.oldFrame->pixels : t.newFrame->pixels;
  uint32_t* out = Frame();
  const uint32_t a = alpha > 255 ? 255u : static_cast<uint32_t>(alpha);
  for (int y = 0; y < kScreenHeight; ++y) {
    const int sy = static_cast<int>(360.0f + (static_cast<float>(y) + 0.5f - 360.0f) / scale);
    if (sy < 0 || sy >= kScreenHeight) continue;
    for (int x = 0; x < kScreenWidth; ++x) {
      const int sx = static_cast<int>(640.0f + (static_cast<float>(x) + 0.5f - 640.0f) / scale);
      if (sx < 0 || sx >= kScreenWidth) continue;
      const uint32_t s = src[static_cast<size_t>(sy) * kScreenWidth + sx];
      const uint32_t d = out[static_cast<size_t>(y) * kScreenWidth + x];
      uint32_t v = 0xFF000000u;
      // Blends over what out already holds, so the caller has to put the backdrop down first.
      for (int c = 0; c < 24; c += 8) v |= ((((s >> c) & 0xFF) * a + ((d >> c) & 0xFF) * (255 - a)) / 255) << c;
      out[static_cast<size_t>(y) * kScreenWidth + x] = v;
    }
  }
}

// Rebuilds the picture from the old frame at each step, so steps skipped by a slow frame leave no
// tiles out. Outwards walks the same table from its end.
void Spiral(int n, bool outwards) {
  PutSame(true, PixelRect{0, 0, kScreenWidth, kScreenHeight});
  for (int i = 0; i < n && i < g_SpiralTileCount && g_SpiralTable; ++i) {
    const SpiralTile& s = g_SpiralTable[outwards ? g_SpiralTileCount - 1 - i : i];
    PutSame(false, PixelRect{s.x, s.y, s.x + 64, s.y + 64});
  }
}

// n is a distance in pixels, since these kinds take the screen's height or width as their step
// count. Sliding down with n = 100 puts old rows 0 to 620 at y = 100 and new rows 620 to 720 at
// the top.
void Slide(uint32_t kind, int n) {
  switch ((kind - 20) % 4) {
    case 0:
      Put(true, 0, n, PixelRect{0, 0, kScreenWidth, kScreenHeight - n});
      Put(false, 0, 0, PixelRect{0, kScreenHeight - n, kScreenWidth, kScreenHeight});
      break;
    case 1:
      Put(true, 0, 0, PixelRect{0, n, kScreenWidth, kScreenHeight});
      Put(false, 0, kScreenHeight - n, PixelRect{0, 0, kScreenWidth, n});
      break;
    case 2:
      Put(true, n, 0, PixelRect{0, 0, kScreenWidth - n, kScreenHeight});
      Put(false, 0, 0, PixelRect{kScreenWidth - n, 0, kScreenWidth, kScreenHeight});
      break;
    default:
      Put(true, 0, 0, PixelRect{n, 0, kScreenWidth, kScreenHeight});
      Put(false, kScreenWidth - n, 0, PixelRect{0, 0, n, kScreenHeight});
      break;
  }
}

void Rule(int p) {
  const SoftwareTransition& t = g_SoftwareTransition;
  if (!t.maskValues) return;
  MaskCrossFade(t.oldFrame->pixels, t.newFrame->pixels, t.maskValues, Frame(), kScreenWidth, kScreenHeight,
                kScreenWidth * 4, 0, 0, kScreenWidth, kScreenHeight, p);
}

// The pixel loops use these pointers without testing them, so ComposeKind asks here first.
bool FramesReady() {
  const SoftwareTransition& t = g_SoftwareTransition;
  return Frame() && t.oldFrame && t.newFrame && t.oldFrame->pixels && t.newFrame->pixels;
}

// Progress takes two forms: p from 0 to 255 for blends and n from 0 to stepCount for moving
// pictures. At 200 of 1000 ms p is 51, and a 1280-step slide has n = 256. d must be positive,
// which StepTransitionSoftware checks.
void ComposeKind(uint32_t kind, int32_t e, int32_t d) {
  SoftwareTransition& t = g_SoftwareTransition;
  int p = MulDiv(255, e, d);
  p = p < 0 ? 0 : (p > 255 ? 255 : p);
  int n = MulDiv(t.stepCount, e, d);
  n = n < 0 ? 0 : (n > t.stepCount ? t.stepCount : n);
  // A plain wait and the fades of type 0 have nothing to overlay, so the live scene is composed.
  if (kind == 0 || kind == kTransitionFadeFrom || kind == kTransitionFadeTo) {
    ComposeFrameSoftware(kAdvanceFrame, kCurrentState);
    return;
  }
  if (kind == (kTransitionFadeFrom | 1) || kind == (kTransitionFadeTo | 1)) {
    // The colour layer thins out for a fade from the colour and thickens for a fade to it: at p =
    // 51 its alpha is 204 or 51.
    if (t.layer) SetObjectAlpha(t.layer, kind == (kTransitionFadeFrom | 1) ? 255 - p : p, 0);
    ComposeFrameSoftware(kAdvanceFrame, kCurrentState);
    return;
  }
  if (!FramesReady()) return;
  switch (kind) {
    case kTransitionCrossFade: CrossFade(p); break;
    case kTransitionBlindRows: Blinds(n, false); break;
    case kTransitionBlindColumns: Blinds(n, true); break;
    case kTransitionGrowAway:
      PutSame(false, PixelRect{0, 0, kScreenWidth, kScreenHeight});
      // The old frame grows from 1.0 to 3.55 times its size while its alpha falls from 255 to 0,
      // uncovering the new one beneath.
      ScaledFrame(true, static_cast<float>(p + 100) / 100.0f, 255 - p);
      break;
    case kTransitionShrinkIn:
      PutSame(true, PixelRect{0, 0, kScreenWidth, kScreenHeight});
      // The reverse of growing away: the new frame comes down from 3.55 to 1.0 and is opaque at
      // its true size when p reaches 255.
      ScaledFrame(false, static_cast<float>(355 - p) / 100.0f, p);
      break;
    case kTransitionSpiralIn: Spiral(n, false); break;
    case kTransitionSpiralOut: Spiral(n, true); break;
    case kTransitionSlideDown:
    case kTransitionSlideUp:
    case kTransitionSlideRight:
    case kTransitionSlideLeft: Slide(kind, n); break;
    case kTransitionRule: Rule(p); break;
    default: break;  // no software picture
  }
}

int32_t Now() { return static_cast<int32_t>(GetFrameTime()); }

// The 1280 x 720 mask values of the mask object's image; pixels the mask
// does not reach change last.
bool TakeMaskValues(const GraphicObject* mask) {
  SoftwareTransition& t = g_SoftwareTransition;
  const GraphicImage* image = mask ? mask->image : nullptr;
  if (!image || !image->pixels || (image->flags & kImageMask)) return false;
  // Overwrites the pointer, so the caller must have run DropMask before.
  t.maskValues = new (std::nothrow) uint32_t[static_cast<size_t>(kScreenWidth) * kScreenHeight];
  if (!t.maskValues) return false;
  // A stride wider than the picture is taken as a border of one pixel, to be skipped. With width
  // 1280 and stride 1282, mask pixel (0, 0) is read from index 1 * 1282 + 1 = 1283.
  const int b = image->stride > image->width ? 1 : 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inside = x < image->width && y < image->height;
      t.maskValues[static_cast<size_t>(y) * kScreenWidth + x] =
          inside ? image->pixels[static_cast<size_t>(y + b) * image->stride + x + b] & 0xFFu : 0xFFu;
    }
  }
  return true;
}

}  // namespace

// Surfaces that already exist are kept, so a second call allocates nothing.
void CreateTransitionSurfacesSoftware() {
  SoftwareTransition& t = g_SoftwareTransition;
  if (!t.oldFrame) t.oldFrame = CreateMemorySurface(0, 0, kScreenWidth, kScreenHeight);
  if (!t.newFrame) t.newFrame = CreateMemorySurface(0, 0, kScreenWidth, kScreenHeight);
  t.layer = nullptr;
}

void FreeTransitionSurfacesSoftware() {
  SoftwareTransition& t = g_SoftwareTransition;
  FreeSurface(t.oldFrame);
  FreeSurface(t.newFrame);
  t.oldFrame = t.newFrame = nullptr;
  DeleteLayer();
  DropMask();
  // With kind 0 a later step composes the plain scene and does not look for the freed frames.
  t.kind = 0;
}

void CaptureTransitionFramesSoftware() {
  SoftwareTransition& t = g_SoftwareTransition;
  if (!g_SoftwareFrame || !t.oldFrame || !t.newFrame) return;
  // Composing writes into g_SoftwareFrame itself, so the shown frame has to be saved before the
  // new scene is built there. The last copy puts the old picture back, or the new one would show
  // before the first step.
  CopyFullFrame(t.oldFrame, g_SoftwareFrame);
  ComposeFrameSoftware(kHoldFrame, kCurrentState);
  CopyFullFrame(t.newFrame, g_SoftwareFrame);
  CopyFullFrame(g_SoftwareFrame, t.oldFrame);
}

int32_t StartTransitionSoftware(uint32_t kind, int32_t durationMs, uint32_t flags) {
  if (!g_GraphicsReady) return 0;
  SoftwareTransition& t = g_SoftwareTransition;
  // Looked up before the kind may be replaced by the cross-fade, so a wipe still leaves its own
  // count, such as 1312, in force for later kinds that keep theirs.
  t.stepCount = TransitionStepCount(kind, t.stepCount);
  if (TransitionKindRowOf(kind).software == SoftwarePicture::kAsCrossFade) kind = kTransitionCrossFade;
  t.kind = kind;
  t.duration = durationMs;
  if (Captures(kind)) CaptureTransitionFramesSoftware();
  if (flags & kTransitionFlagResync) ResyncFrameClock();
  // The time is read last, after the capture and a possible resync.
  return Now();
}

namespace {

// Packs base and type into one word, which ComposeKind and FinishTransitionSoftware take apart
// again. Type 1 is the one that gets a colour layer.
int32_t StartFade(uint32_t base, int32_t type, int32_t durationMs, uint32_t colour) {
  if (!g_GraphicsReady) return 0;
  SoftwareTransition& t = g_SoftwareTransition;
  t.kind = base | static_cast<uint32_t>(type);
  t.duration = durationMs;
  t.stepCount = TransitionStepCount(static_cast<uint32_t>(type), t.stepCount);
  if (type == 1) {
    // A layer left from an earlier fade goes first, since the pointer is about to be replaced.
    DeleteLayer();
    // The colour is made opaque here; how much of it shows is set through the object's alpha.
    const uint32_t id = CreateColorScreenObject(kDrawModeColour, colour | 0xFF000000u, kFadeLayerPriority, 0);
    t.layer = id ? FindObjectById(static_cast<int32_t>(id)) : nullptr;
    if (t.layer) SetObjectAlpha(t.layer, base == kTransitionFadeFrom ? 255 : 0, 0);
  }
  return Now();
}

}  // namespace

int32_t StartFadeFromColorSoftware(int32_t type, int32_t durationMs, uint32_t colour) {
  return StartFade(kTransitionFadeFrom, type, durationMs, colour);
}

int32_t StartFadeToColorSoftware(int32_t type, int32_t durationMs, uint32_t colour) {
  return StartFade(kTransitionFadeTo, type, durationMs, colour);
}

int32_t StartRuleTransitionSoftware(const char* maskName, int32_t durationMs, uint32_t flags) {
  if (!g_GraphicsReady || !maskName) return 0;
  SoftwareTransition& t = g_SoftwareTransition;
  // Frees the values and object of an earlier rule transition before both pointers are set anew.
  DropMask();
  t.mask = CreateObjectFromName(maskName, -1, nullptr, 0, 0, nullptr);
  if (!TakeMaskValues(t.mask)) {
    // On failure the kind and duration in force stay as they were, and 0 is returned.
    DropMask();
    return 0;
  }
  t.kind = kTransitionRule;
  t.duration = durationMs;
  CaptureTransitionFramesSoftware();
  if (flags & kTransitionFlagResync) ResyncFrameClock();
  return Now();
}

int StepTransitionSoftware(int32_t start, int32_t now) {
  if (!g_GraphicsReady) return 1;
  // The unsigned difference stays right when the clock passes the signed limit: from 0x7FFFFFF0 to
  // 0x80000010 is 32 ms.
  const int32_t e = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(start));
  const int32_t d = g_SoftwareTransition.duration;
  // The exact last millisecond is still drawn; the end is reported after it, or at once for a
  // duration of 0 or less.
  if (e > d || d <= 0) return 1;
  ComposeKind(g_SoftwareTransition.kind, e < 0 ? 0 : e, d);
  return 0;
}

// Leaves the transition's end picture in the software frame, frees what the kind used and sets the
// kind back to 0.
void FinishTransitionSoftware() {
  SoftwareTransition& t = g_SoftwareTransition;
  const uint32_t kind = t.kind;
  // Each fade base is a single bit, so one mask finds both directions, and clearing the two bits
  // leaves the fade's type.
  const bool fade = (kind & (kTransitionFadeFrom | kTransitionFadeTo)) != 0;
  if (kind == kTransitionGrowAway || kind == kTransitionShrinkIn || fade) {
    // A frame step seldom lands on the fade's last millisecond: the frame it
    // ends on shows the colour layer at its end value, not a step short.
    if (fade && t.layer && (kind & ~(kTransitionFadeFrom | kTransitionFadeTo)) == 1) {
      SetObjectAlpha(t.layer, (kind & kTransitionFadeTo) ? 255 : 0, 0);
      ComposeFrameSoftware(kHoldFrame, kCurrentState);
    }
    DeleteLayer();
    // The fade kinds without a picture of their own end as the others below.
    if (fade && (kind & ~(kTransitionFadeFrom | kTransitionFadeTo)) > 1) {
      ComposeFrameSoftware(kHoldFrame, kCurrentState);
    }
  } else if (kind == kTransitionRule) {
    // The last step may have come short of the end, so the complete new frame is copied over it.
    if (t.newFrame) CopyFullFrame(g_SoftwareFrame, t.newFrame);
    DropMask();
  } else if (Captures(kind)) {
    if (t.newFrame) CopyFullFrame(g_SoftwareFrame, t.newFrame);
  } else if (kind != 0) {
    // No picture of its own and nothing captured: what the frames held may
    // be from an earlier transition. It ends on the scene as it is.
    ComposeFrameSoftware(kHoldFrame, kCurrentState);
  }
  t.kind = 0;
}

void ResetSoftwareTransitionState() {
  SoftwareTransition& t = g_SoftwareTransition;
  // The object table was reset first: the layers went with it.
  t.layer = nullptr;
  t.mask = nullptr;
  // The values are plain memory owned here and not part of the object table, so they still need
  // freeing. The two frame surfaces are kept.
  delete[] t.maskValues;
  t.maskValues = nullptr;
  t.kind = 0;
  t.duration = 0;
  t.stepCount = 0;
}
