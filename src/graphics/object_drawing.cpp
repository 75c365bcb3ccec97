// Geometry and drawing of one graphic object: tile quads, point quads and
// multi-quads with zoom and three-axis rotation about the pivot, repeated
// and waving images, capture objects and their filter wrappers, and the
// scaled drawing of thumbnails.
#include "graphics/object_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/capacities.h"
#include "graphics/draw_mode.h"
#include "graphics/graphic_pool.h"
#include "graphics/object_creation.h"
#include "graphics/object_table.h"
#include "graphics/render_hooks.h"
#include "graphics/render_state.h"
#include "graphics/screen_map.h"
#include "platform/gl_device.h"
#include "platform/gl_textures.h"

namespace gpu = platform::gpu;

namespace {

constexpr float kTwoPi = 6.283185f;

// How one draw call places its vertices: mapped to the screen, or scaled
// for a thumbnail (never both).
struct DrawContext {
  // Handed to ObjectStateOf to choose the state. DrawObject also tests it as a truth value: zero
  // skips the re-planning of dirty quads, so a saved state is drawn with the geometry it already
  // holds.
  int sel;
  int map;
  bool scaled;
  float sx, sy;
};

// A draw of the states the selector picks, mapped to the screen or not.
DrawContext ScreenDraw(int stateSelector, int map) {
  // Any nonzero selector becomes kCurrentState. The unit scale is only a filler, since Place reads
  // sx and sy when scaled is set.
  return DrawContext{stateSelector ? kCurrentState : kSavedState, map, false, 1.0f, 1.0f};
}
// A thumbnail draw: the current states scaled by (sx, sy), never mapped.
DrawContext ThumbnailDraw(float sx, float sy) { return DrawContext{kCurrentState, kUnmapped, true, sx, sy}; }

// Narrows a 64-bit sum to the nearest 32-bit value instead of letting it wrap: 2147483647 + 100
// stays 2147483647.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The saved copy keeps the count it was taken with; the current state
// goes by the record's.
int QuadCountOf(const GraphicObject* o, const ObjectState& s) { return &s == &o->saved ? s.quadCount : o->quadCount; }

// Number of QuadRow entries in use. A point quad counts points, four to a row and rounded up, so 5
// points take 2 rows; the other kinds count rows directly. The result is held between 0 and
// kMaxObjectQuads, which keeps the loops built on it inside the fixed geometry arrays.
int Rows(const GraphicObject* o, const ObjectState& s) {
  const int count = QuadCountOf(o, s);
  int rows = o->drawKind == kDrawPointQuad ? (count + 3) / 4 : count;
  if (rows < 0) rows = 0;
  return rows > kMaxObjectQuads ? kMaxObjectQuads : rows;
}

int Rows(const GraphicObject* o) { return Rows(o, o->current); }

bool DrawnFromOneTexture(const GraphicObject* o) { return o->image && o->image->textureCount == 1; }

// The size of the texture the object's quads sample: a pool image's own
// texture (its tile plan may be finer), else the object's texture size.
int TextureSizeOf(const GraphicObject* o, int axis) {
  if (o->image && ObjectKind(o->drawMode) == kObjectKindImage)
    return axis == 0 ? o->image->textureWidth : o->image->textureHeight;
  return axis == 0 ? o->textureWidth : o->textureHeight;
}
// Used as a divisor for texture coordinates, so an unset size becomes 1 rather than a division by
// zero.
float TextureSizeOrOne(const GraphicObject* o, int axis) {
  const int size = TextureSizeOf(o, axis);
  return size > 0 ? static_cast<float>(size) : 1.0f;
}

// Finds the texture for quad index, or null when there is none; the drawing loops skip a quad on
// null. The count is a parameter because a saved state and the record can hold different counts.
DisplayTexture* TileTexture(GraphicObject* o, const ObjectState& s, int count, int index) {
  if (!o || index < 0) return nullptr;
  switch (ObjectKind(o->drawMode)) {
    case kObjectKindImage: {
      if (!o->textures || index >= count) return nullptr;
      // Every quad of an image held in one texture samples that texture.
      if (DrawnFromOneTexture(o)) return o->textures[0];
      // A quad draws the tile it was planned for.
      const int tile = index < kMaxObjectQuads ? s.geometry.tiles[index] : index;
      // A planned tile number outside the image's textures falls back to the quad's own index,
      // which was checked against count above.
      const bool known = o->image && tile >= 0 && tile < o->image->textureCount;
      return o->textures[known ? tile : index];
    }
    case kObjectKindMovie:
      // A movie has a single quad, whose texture is the current frame supplied by the hook. With
      // no hook set, nothing is drawn.
      if (index != 0 || !g_RenderHooks.movieFrameTexture) return nullptr;
      return g_RenderHooks.movieFrameTexture(o);
    default: return nullptr;
  }
}

DisplayTexture* TileTexture(GraphicObject* o, const ObjectState& s, int index) {
  return TileTexture(o, s, QuadCountOf(o, s), index);
}

// Point i of a point quad: (x, y) pairs laid over each row's eight floats,
// the row's x corners holding points 0 and 1, its y corners points 2 and 3.
float& PointCell(QuadRow* rows, int i, int axis) {
  // Point 6, for example, is in row 1: its x is at (6 % 4) * 2 = 4, which is y[0] of that row, and
  // its y is at 5, which is y[1]. Point 5 lands in x[2] and x[3].
  QuadRow& row = rows[i / 4];
  const int at = (i % 4) * 2 + axis;
  return at < 4 ? row.x[at] : row.y[at - 4];
}
float& PointX(QuadRow* rows, int i) { return PointCell(rows, i, 0); }
float& PointY(QuadRow* rows, int i) { return PointCell(rows, i, 1); }

// Resets the transformed corners to the planned ones. TransformAndClear works in place, so without
// this step each new zoom or rotation would be applied on top of the last.
void CopyQuadsToTransformed(GraphicObject* o) {
  ObjectGeometry& g = o->current.geometry;
  const int rows = Rows(o);
  for (int i = 0; i < rows; ++i) g.transformed[i] = g.quads[i];
}

// The part of the image the object shows (image coordinates); false when
// nothing is left.
bool ShownPart(const GraphicObject* o, const ObjectState& s, PixelRect* clip) {
  // Offsets and view edges are script values: add them without overflow.
  const int64_t sx = s.sourceX, sy = s.sourceY;
  *clip = PixelRect{Clamp32(std::max(sx, s.viewLeft + sx)), Clamp32(std::max(sy, s.viewTop + sy)),
                    Clamp32(std::min(sx + o->width, s.viewRight + sx)),
                    Clamp32(std::min(sy + o->height, s.viewBottom + sy))};
  // The view edges count from the source offset. With sourceX 100, width 50, viewLeft 10 and
  // viewRight 40, the left edge is max(100, 110) = 110 and the right edge min(150, 140) = 140.
  // Right and bottom are exclusive, so equal edges mean an empty part.
  return clip->left < clip->right && clip->top < clip->bottom;
}
bool ShownPart(const GraphicObject* o, PixelRect* clip) { return ShownPart(o, o->current, clip); }

// Moves one point in place: first the zoom about the pivot, in percent, then the rotation about
// the same pivot, in degrees. The layer position is not included; the drawing code adds it later.
void TransformPoint(const ObjectState& s, float* x, float* y) {
  const float px = s.pivotX, py = s.pivotY;
  if (s.zoomX != 100.0f || s.zoomY != 100.0f) {
    *x = px + s.zoomX / 100.0f * (*x - px);
    *y = py + s.zoomY / 100.0f * (*y - py);
  }
  if (s.rotX == 0.0f && s.rotY == 0.0f && s.rotZ == 0.0f) return;
  const float dx = *x - px, dy = *y - py;
  // Rotation in the plane needs no depth. With y growing downwards, a point 10 to the right of the
  // pivot turned by rotZ = 90 ends 10 above it: x = px + 0, y = py - 10.
  if (s.rotX == 0.0f && s.rotY == 0.0f) {
    const float a = s.rotZ * kTwoPi / 360.0f;
    const float c = std::cos(a), sn = std::sin(a);
    *x = px + dx * c + dy * sn;
    *y = py + dy * c - dx * sn;
    return;
  }
  const float A = s.rotX * kTwoPi / 360.0f;
  const float B = s.rotY * kTwoPi / 360.0f;
  // The sign is flipped so that the turn about z below gives the same result as the flat branch
  // above; a layer does not jump when rotX or rotY leaves zero.
  const float C = -s.rotZ * kTwoPi / 360.0f;
  const float x1 = dx * std::cos(C) - dy * std::sin(C);
  const float y1 = dx * std::sin(C) + dy * std::cos(C);
  // The turns are applied in the order z, y, x, each using the result of the one before, so they
  // cannot be reordered without changing the picture.
  float X = x1 * std::cos(B);
  const float z0 = -x1 * std::sin(B);
  float Y = y1 * std::cos(A) + z0 * std::sin(A);
  const float Z = y1 * std::sin(A) - z0 * std::cos(A);
  if (Z != 0.0f) {
    // Simple perspective: a corner is pulled towards the pivot as its depth grows. Z = 500 gives a
    // factor of 0.95, Z = -500 gives 1.05.
    const float f = (10000.0f - Z) / 10000.0f;
    X *= f;
    Y *= f;
  }
  *x = px + X;
  *y = py + Y;
}

// Applies zoom and rotation to the corners in g.transformed, which must hold a fresh copy of the
// planned quads on entry. All dirty bits are cleared at the end, so any re-planning of texture
// coordinates has to happen before this call.
void TransformAndClear(GraphicObject* o) {
  ObjectState& s = o->current;
  ObjectGeometry& g = s.geometry;
  const bool zoom = s.zoomX != 100.0f || s.zoomY != 100.0f;
  const bool rotate = s.rotX != 0.0f || s.rotY != 0.0f || s.rotZ != 0.0f;
  if (zoom || rotate) {
    // Rows of a point quad hold packed (x, y) pairs instead of four x and four y values, so they
    // must be walked point by point through PointX and PointY.
    if (o->drawKind == kDrawPointQuad) {
      const int n = o->quadCount > kMaxObjectQuads * 4 ? kMaxObjectQuads * 4 : o->quadCount;
      for (int i = 0; i < n; ++i) TransformPoint(s, &PointX(g.transformed, i), &PointY(g.transformed, i));
    } else {
      const int rows = Rows(o);
      for (int i = 0; i < rows; ++i) {
        for (int k = 0; k < 4; ++k) TransformPoint(s, &g.transformed[i].x[k], &g.transformed[i].y[k]);
      }
    }
  }
  o->dirty = 0;
}

// Scaling wins over mapping, and with neither set the point stays as it is.
void Place(const DrawContext& c, float* x, float* y) {
  if (c.scaled) {
    *x *= c.sx;
    *y *= c.sy;
  } else if (c.map) {
    MapPointToScreen(x, y);
  }
}

ScreenVertex Vertex(const DrawContext& c, float x, float y, uint32_t diffuse, float u, float v) {
  Place(c, &x, &y);
  return ScreenVertex{x, y, 0.0f, 1.0f, diffuse, 0, u, v};
}

// Two triangles from four vertices, in the corner order used throughout: top left, top right,
// bottom left, bottom right.
void DrawStrip(const ScreenVertex* v) { gpu::DrawPrimitiveUP(gpu::kTriangleStrip, 2, v, sizeof(ScreenVertex)); }

// One textured quad at an offset.
void DrawQuadAt(const DrawContext& c, const QuadRow& corners, const QuadRow& uv, float ox, float oy, uint32_t diffuse) {
  // The scratch buffer is shared by all the drawing paths here, so it is filled and submitted
  // before anything else may write to it.
  ScreenVertex* v = g_VertexScratch;
  for (int k = 0; k < 4; ++k) v[k] = Vertex(c, corners.x[k] + ox, corners.y[k] + oy, diffuse, uv.x[k], uv.y[k]);
  DrawStrip(v);
}

// Draws quad i once for each repetition of the whole object. The quad's corners already hold its
// place within the object, so calling this for every quad repeats the complete picture. The
// texture and draw mode must be set beforehand.
void RepeatQuad(GraphicObject* o, const ObjectState& s, int i, const DrawContext& c) {
  const ObjectGeometry& g = s.geometry;
  // Finds where the first copy starts and how many are needed to reach the limit. Position 130
  // with size 100 and limit 640 gives 30, moved back to -70 so that the left edge is covered, and
  // then 8 copies, the last at 630. Without repetition, or with no size, there is one copy at the
  // position itself.
  auto starts = [](float position, int size, bool repeat, int limit, int* first, int* count) {
    const int p = static_cast<int>(position);
    if (!repeat || size <= 0) {
      *first = p;
      *count = 1;
      return;
    }
    // The remainder keeps the sign of the position, so a negative result already starts at or
    // before the edge and needs no step back.
    int start = p % size;
    if (start > 0) start -= size;
    *first = start;
    *count = 0;
    for (int at = start; at < limit; at += size) ++*count;
  };
  int x0, columns, y0, rows;
  // Bit 1 repeats across the screen and bit 2 down it; either can be set alone.
  starts(s.x, o->width, (o->repeat & 1) != 0, kScreenWidth, &x0, &columns);
  starts(s.y, o->height, (o->repeat & 2) != 0, kScreenHeight, &y0, &rows);
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < columns; ++col) {
      // The half-pixel shift lines texels up with pixel centres; the other textured paths apply it
      // too.
      const float ox = static_cast<float>(x0 + col * o->width) - 0.5f;
      const float oy = static_cast<float>(y0 + row * o->height) - 0.5f;
      DrawQuadAt(c, g.transformed[i], g.uvs[i], ox, oy, s.vertexColour);
    }
  }
}

// Draws each tile as separate one-pixel source rows, each pushed sideways by a sine whose angle
// grows by w.step per row. The caller sets the draw mode; textures are bound here.
void WaveRows(GraphicObject* o, ObjectState& s, const DrawContext& c) {
  ObjectWave& w = s.wave;
  // The phase moves on once per drawing call while g_WaveAdvance is set, and it is stored in the
  // state being drawn. Speed 333 with step 0.1 adds 333 * 0.1 / 33.3 = 1 radian.
  if (g_WaveAdvance) w.phase += static_cast<float>(w.speed) * w.step / 33.3f;
  const ObjectGeometry& g = s.geometry;
  const int textureRows = TextureSizeOf(o, 1);
  const float texelV = textureRows > 0 ? 1.0f / static_cast<float>(textureRows) : 0.0f;
  const float rowHeight = s.zoomY / 100.0f;
  // Lines are enough only when one source row is exactly one row of the target. Under zoom,
  // mapping or scaling a row needs a height of its own, so it is drawn as a thin quad to leave no
  // gaps.
  const bool lines = !c.map && !c.scaled && s.zoomY == 100.0f;
  float rowStart = w.phase, carried = w.phase;
  float lastTop = 0.0f;
  const int rows = Rows(o, s);
  for (int i = 0; i < rows; ++i) {
    const QuadRow& q = g.quads[i];
    // Tiles side by side share a top edge and must start at the same angle, or the wave would
    // break at their seam. A new top edge continues where the tiles above ended: after 256 rows
    // the next tile row starts at phase + 256 * step.
    if (i == 0 || q.y[0] != lastTop) rowStart = carried;
    lastTop = q.y[0];
    DisplayTexture* t = TileTexture(o, s, i);
    if (!t || !g.drawn[i]) continue;
    BindTexture(t);
    const QuadRow& tq = g.transformed[i];
    const QuadRow& uv = g.uvs[i];
    // Counted from the untransformed quad, so zoom changes the height of the rows but not their
    // number or the shape of the wave.
    const int pixelRows = static_cast<int>(q.y[2] - q.y[0]);
    float angle = rowStart;
    float v = uv.y[0];
    for (int r = 0; r < pixelRows; ++r) {
      const float shift = std::sin(angle) * w.amplitude - 0.5f;
      const float left = tq.x[0] + s.x + shift, right = tq.x[1] + s.x + shift;
      if (lines) {
        const float y = q.y[0] + static_cast<float>(r) + s.y;
        ScreenVertex* vx = g_VertexScratch;
        // Half a texel down samples the middle of the source row, not the border between two rows.
        vx[0] = Vertex(c, left, y, s.vertexColour, uv.x[0], v + texelV * 0.5f);
        vx[1] = Vertex(c, right, y, s.vertexColour, uv.x[1], v + texelV * 0.5f);
        gpu::DrawPrimitiveUP(gpu::kLineList, 1, vx, sizeof(ScreenVertex));
      } else {
        const float top = tq.y[0] + static_cast<float>(r) * rowHeight + s.y - 0.5f;
        ScreenVertex* vx = g_VertexScratch;
        vx[0] = Vertex(c, left, top, s.vertexColour, uv.x[0], v);
        vx[1] = Vertex(c, right, top, s.vertexColour, uv.x[1], v);
        vx[2] = Vertex(c, left, top + rowHeight, s.vertexColour, uv.x[0], v + texelV);
        vx[3] = Vertex(c, right, top + rowHeight, s.vertexColour, uv.x[1], v + texelV);
        DrawStrip(vx);
      }
      v += texelV;
      angle += w.step;
    }
    carried = angle;
  }
}

// A picture with more tiles than a layer has quads: its stored quads hold
// only some of them.
bool MoreTilesThanQuads(const GraphicObject* o) {
  return o->image && o->textures && ObjectKind(o->drawMode) == kObjectKindImage &&
         o->image->textureCount > kMaxObjectQuads;
}

// Whether a transformed quad of a layer at (x, y) meets the screen.
bool ReachesScreen(const QuadRow& q, float x, float y) {
  // Tests the box around the four corners. For a turned quad the box is larger than the quad, so
  // an unseen tile may pass, but a visible one is not dropped.
  float left = q.x[0], right = q.x[0], top = q.y[0], bottom = q.y[0];
  for (int k = 1; k < 4; ++k) {
    left = std::min(left, q.x[k]);
    right = std::max(right, q.x[k]);
    top = std::min(top, q.y[k]);
    bottom = std::max(bottom, q.y[k]);
  }
  // A pixel of slack for the half-pixel shift and the rounding of the turn.
  return left + x < kScreenWidth + 1 && right + x > -1 && top + y < kScreenHeight + 1 && bottom + y > -1;
}

// Every tile of such a picture that reaches the screen, planned from the
// state as it is drawn: wherever the layer is moved, zoomed or turned, and
// however many of them there are.
void DrawEveryTile(GraphicObject* o, const ObjectState& s, const DrawContext& c) {
  PixelRect clip;
  if (!ShownPart(o, s, &clip)) return;
  for (int i = 0; i < o->image->textureCount; ++i) {
    ImageQuad quad, uv;
    if (!o->textures[i] || !PlanImageTile(o->image, i, s.sourceX, s.sourceY, clip, &quad, &uv)) continue;
    QuadRow corners, coords;
    for (int k = 0; k < 4; ++k) {
      corners.x[k] = quad.x[k];
      corners.y[k] = quad.y[k];
      // These corners are planned for this draw alone and never stored, so they need the zoom and
      // rotation that TransformAndClear gives to stored quads.
      TransformPoint(s, &corners.x[k], &corners.y[k]);
      coords.x[k] = uv.x[k];
      coords.y[k] = uv.y[k];
    }
    // Tested before the texture is bound, so a tile off the screen costs neither a bind nor a
    // draw.
    if (!ReachesScreen(corners, s.x, s.y)) continue;
    BindTexture(o->textures[i]);
    DrawQuadAt(c, corners, coords, s.x - 0.5f, s.y - 0.5f, s.vertexColour);
  }
}

void DrawTiles(GraphicObject* o, ObjectState& s, const DrawContext& c) {
  SetDrawMode(o->drawMode);
  const ObjectGeometry& g = s.geometry;
  const int rows = Rows(o, s);
  // The order of these cases is a priority: a repeated object is not waved, and a waved one goes
  // through its stored quads even if its image has more tiles than those can hold.
  if (o->repeat & 3) {
    for (int i = 0; i < rows; ++i) {
      DisplayTexture* t = TileTexture(o, s, i);
      if (!t) continue;
      BindTexture(t);
      RepeatQuad(o, s, i, c);
    }
    return;
  }
  if (s.wave.active) {
    WaveRows(o, s, c);
    return;
  }
  if (MoreTilesThanQuads(o)) {
    DrawEveryTile(o, s, c);
    return;
  }
  for (int i = 0; i < rows; ++i) {
    DisplayTexture* t = TileTexture(o, s, i);
    // Quads without a texture, or marked as not drawn by the planning, are skipped one by one so
    // that the rest of the picture still appears.
    if (!t || !g.drawn[i]) continue;
    BindTexture(t);
    DrawQuadAt(c, g.transformed[i], g.uvs[i], s.x - 0.5f, s.y - 0.5f, s.vertexColour);
  }
}

void DrawPoints(GraphicObject* o, ObjectState& s, const DrawContext& c) {
  DisplayTexture* t = TileTexture(o, s, 0);
  // Fewer than four points do not make a quad, and nothing is drawn. Points after the fourth have
  // no effect here.
  if (!t || QuadCountOf(o, s) < 4) return;
  SetDrawMode(o->drawMode);
  BindTexture(t);
  // The first four points are the strip's corners.
  ObjectGeometry& g = s.geometry;
  ScreenVertex* v = g_VertexScratch;
  for (int k = 0; k < 4; ++k) {
    v[k] = Vertex(c, PointX(g.transformed, k) + s.x - 0.5f, PointY(g.transformed, k) + s.y - 0.5f, s.vertexColour,
                  PointX(g.uvs, k), PointY(g.uvs, k));
  }
  DrawStrip(v);
}

// Draws untextured quads whose colour comes from drawnColours, one value per corner, and not from
// the state's vertexColour. The texture is unbound first, since one left from an earlier object
// would otherwise tint them.
void MultiQuads(GraphicObject* o, ObjectState& s, const DrawContext& c) {
  SetDrawMode(o->drawMode);
  BindTexture(nullptr);
  static const float kU[4] = {0, 1, 0, 1}, kV[4] = {0, 0, 1, 1};
  const ObjectGeometry& g = s.geometry;
  const int rows = Rows(o, s);
  for (int i = 0; i < rows; ++i) {
    ScreenVertex* v = g_VertexScratch;
    for (int k = 0; k < 4; ++k) {
      v[k] = Vertex(c, g.transformed[i].x[k] + s.x, g.transformed[i].y[k] + s.y, g.drawnColours[i][k], kU[k], kV[k]);
    }
    DrawStrip(v);
  }
}

// Captures opened in the current walk and not yet closed by their wrapper.
// A wrapper that is not drawn (faded out, hidden, outside a priority window)
// would otherwise leave the drawing redirected into the capture texture and
// the screen mapping suspended for good.
struct OpenCapture {
  GraphicObject* object;
  // Kept so that CloseOpenCaptures can draw the picture with the same state, mapping and scale as
  // the walk that opened it.
  DrawContext context;
};
constexpr int kMaxOpenCaptures = 16;
OpenCapture g_OpenCaptures[kMaxOpenCaptures];
int g_OpenCaptureCount = 0;

// Removes the newest entry for this capture, wherever it stands, and closes the gap so that the
// others keep their order. The result tells the caller whether there is a suspension to lift;
// lifting one without an entry would unbalance the count.
bool TakeOpenCapture(const GraphicObject* capture) {
  for (int i = g_OpenCaptureCount - 1; i >= 0; --i) {
    if (g_OpenCaptures[i].object != capture) continue;
    for (int j = i; j + 1 < g_OpenCaptureCount; ++j) g_OpenCaptures[j] = g_OpenCaptures[j + 1];
    --g_OpenCaptureCount;
    return true;
  }
  return false;
}

void BeginCapture(GraphicObject* o, const DrawContext& c) {
  // Checked before anything is changed: a capture that finds the list full neither redirects the
  // drawing nor suspends the mapping, so there is nothing left to undo.
  if (g_OpenCaptureCount >= kMaxOpenCaptures) return;
  GraphicImage* image = o->image;
  DisplayTexture* t = GetObjectTileTexture(o, 0);
  // A direct capture has the following objects drawn straight into its texture. Otherwise they go
  // to the back buffer and DrawFilter copies them from there.
  const bool direct = c.scaled || (image && (image->flags & kImageDrawnDirectly));
  // A saved target that is already set means the redirection is in force; saving again would store
  // the capture's own surface as the place to return to.
  if (direct && t && !o->savedRenderTarget) {
    if (gpu::Surface* level = gpu::GetSurfaceLevel(t)) {
      // A thumbnail is itself drawn into some render target, so that one is remembered; a screen
      // draw goes back to the back buffer.
      o->savedRenderTarget = c.scaled ? gpu::GetRenderTarget() : gpu::GetBackBuffer();
      gpu::SetRenderTarget(level);
      gpu::Clear(g_ClearColor);
    }
  }
  // What follows is drawn unmapped in both cases, because the finished picture is mapped as a
  // whole when the filter draws it. Mapping both would move it twice.
  SuspendScreenMap();
  g_OpenCaptures[g_OpenCaptureCount++] = OpenCapture{o, c};
}

// Ends the capture that this wrapper is chained to and draws its picture back. Geometry, position
// and colour come from the capture's state; only the draw mode, which does the filtering, is the
// wrapper's own.
void DrawFilter(GraphicObject* o, const DrawContext& c) {
  GraphicObject* capture = o->chainedSuccessor;
  if (!capture) return;
  DisplayTexture* t = GetObjectTileTexture(capture, 0);
  // A saved target marks a direct capture: the picture is already in the texture, so the old
  // target is restored and cleared to receive it.
  if (capture->savedRenderTarget) {
    gpu::SetRenderTarget(capture->savedRenderTarget);
    capture->savedRenderTarget = nullptr;
    gpu::Clear(g_ClearColor);
  } else if (t) {
    // The same rectangle is used on both sides, so the copy is one to one with no stretching.
    const gpu::GpuRect rect{0, 0, kScreenWidth, kScreenHeight};
    gpu::StretchRect(gpu::GetBackBuffer(), &rect, gpu::GetSurfaceLevel(t), &rect);
  }
  // Only the suspension this capture made is lifted.
  if (TakeOpenCapture(capture)) ResumeScreenMap();
  // The target and the mapping are restored above even without a texture, so that a missing
  // picture does not affect the objects drawn later.
  if (!t) return;
  const ObjectState& cs = ObjectStateOf(capture, c.sel);
  BindTexture(t);
  SetDrawMode(o->drawMode);
  DrawQuadAt(c, cs.geometry.transformed[0], cs.geometry.uvs[0], cs.x - 0.5f, cs.y - 0.5f, cs.vertexColour);
  BindTexture(nullptr);
}

void DrawObject(GraphicObject* o, const DrawContext& c) {
  ObjectState& s = ObjectStateOf(o, c.sel);
  // These two tests come before the children, so a hidden or deleted parent hides its whole
  // subtree. A zero alpha or an empty visible part, tested further down, skips only the object
  // itself.
  if (s.flags & (kStateDeleted | kStateNew)) return;
  if ((s.bits & kStateBitsDrawn) != kStateBitsDrawn) return;
  for (uint32_t i = 0; i < o->childCount; ++i) {
    if (o->children[i]->inheritFlags & kInheritDrawnBefore) DrawObject(o->children[i], c);
  }
  if (c.sel && (o->dirty & (kDirtyTransform | kDirtyTexCoords))) {
    // Needed for every kind, because ComputePointQuad and ComputeMultiQuads transform in place and
    // do not make the copy themselves.
    CopyQuadsToTransformed(o);
    switch (o->drawKind) {
      case kDrawTiles:
      case kDrawCapture: ComputeObjectQuads(o); break;
      case kDrawPointQuad: ComputePointQuad(o); break;
      case kDrawMultiQuad: ComputeMultiQuads(o); break;
      default: o->dirty = 0; break;
    }
  }
  // Tested after the planning above, which may just have changed visiblePart.
  if (s.visiblePart && s.alpha > 0) {
    switch (o->drawKind) {
      case kDrawTiles: DrawTiles(o, s, c); break;
      case kDrawPointQuad: DrawPoints(o, s, c); break;
      case kDrawMultiQuad: MultiQuads(o, s, c); break;
      case kDrawCapture: BeginCapture(o, c); break;
      case kDrawFilter: DrawFilter(o, c); break;
      default: break;
    }
  }
  for (uint32_t i = 0; i < o->childCount; ++i) {
    if (!(o->children[i]->inheritFlags & kInheritDrawnBefore)) DrawObject(o->children[i], c);
  }
}

// A deformed image is drawn as a mesh of cells of this size, one quad each,
// so that the corner offsets bend it.
constexpr int kMeshCell = 256;

// Rounds towards minus infinity for a positive b, where plain division rounds towards zero: -1 /
// 256 gives -1 and -257 / 256 gives -2. This keeps the cells left of or above zero on the same
// grid.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Counts the grid cells a part touches. The right edge is exclusive, hence the - 1: a part from 0
// to 300 touches cells 0 and 1, one from 0 to 256 only cell 0. The product is 64-bit because a
// very large part would overflow an int.
int64_t MeshCells(const PixelRect& clip, int size) {
  const int64_t cols = FloorDiv(clip.right - 1, size) - FloorDiv(clip.left, size) + 1;
  const int64_t rows = FloorDiv(clip.bottom - 1, size) - FloorDiv(clip.top, size) + 1;
  return cols * rows;
}

// Re-plans the shown part of a one-texture image as mesh cells and
// transforms them as the single quad was; nothing when one cell holds it
// (the quad is its own mesh then).
void PlanDeformMesh(GraphicObject* o) {
  ObjectState& s = o->current;
  ObjectGeometry& g = s.geometry;
  PixelRect clip;
  if (!ShownPart(o, &clip) || MeshCells(clip, kMeshCell) <= 1) return;
  // Doubled until the cells fit into the quad arrays; a large picture bends more coarsely instead
  // of losing cells.
  int cell = kMeshCell;
  while (MeshCells(clip, cell) > kMaxObjectQuads) cell *= 2;
  int n = 0;
  // Cells start at multiples of the cell size, not at the clip edge, and the outer ones are cut to
  // the clip. The counters are 64-bit so that the last step past a clip edge near the 32-bit limit
  // cannot wrap and loop again.
  for (int64_t top = static_cast<int64_t>(FloorDiv(clip.top, cell)) * cell; top < clip.bottom; top += cell) {
    for (int64_t left = static_cast<int64_t>(FloorDiv(clip.left, cell)) * cell; left < clip.right; left += cell) {
      const PixelRect part{Clamp32(std::max<int64_t>(left, clip.left)), Clamp32(std::max<int64_t>(top, clip.top)),
                           Clamp32(std::min<int64_t>(left + cell, clip.right)),
                           Clamp32(std::min<int64_t>(top + cell, clip.bottom))};
      ImageQuad quad, uv;
      int drawn = 0;
      // One quad at most is asked for per cell. A cell that yields none is left out without using
      // up an index, so the stored quads stay contiguous.
      if (PlanImageQuads(o->image, s.sourceX, s.sourceY, part, &drawn, &quad, &uv, 1) != 1 || !drawn) continue;
      for (int k = 0; k < 4; ++k) {
        g.quads[n].x[k] = quad.x[k];
        g.quads[n].y[k] = quad.y[k];
        g.uvs[n].x[k] = uv.x[k];
        g.uvs[n].y[k] = uv.y[k];
      }
      g.drawn[n++] = 1;
    }
  }
  // Nothing has been written in this case, so the original single quad remains valid.
  if (n == 0) return;
  o->quadCount = n;
  CopyQuadsToTransformed(o);
  TransformAndClear(o);
}

// The offset at (u, v) of the object, from its four corner offsets.
float Bilinear(const int32_t (&d)[4], float u, float v, float width, float height) {
  // The offsets are ordered top left, top right, bottom left, bottom right. For {0, 10, 20, 30} at
  // the centre, left is 10, right is 20 and the result 15. Points outside the object take the
  // value at its edge, and the differences are formed in 64 bits because two int32 values may lie
  // too far apart.
  const float fu = width > 0 ? std::clamp(u, 0.0f, width) / width : 0.0f;
  const float fv = height > 0 ? std::clamp(v, 0.0f, height) / height : 0.0f;
  const float left = static_cast<float>(d[0]) + static_cast<float>(d[2] - static_cast<int64_t>(d[0])) * fv;
  const float right = static_cast<float>(d[1]) + static_cast<float>(d[3] - static_cast<int64_t>(d[1])) * fv;
  return left + (right - left) * fu;
}

}  // namespace

void DeformObjectMesh(GraphicObject* object, const int32_t (&dx)[4], const int32_t (&dy)[4]) {
  if (!object || !g_GraphicsReady || !g_D3DDevice || IsSoftwareBackend()) return;
  if (object->drawKind != kDrawTiles || !object->current.visiblePart) return;
  // A pending change plans the quads anew at the next frame, which drops
  // any offsets given now.
  if (object->dirty & (kDirtyTransform | kDirtyTexCoords)) return;
  // A single quad could move only its four corners, so it is split into cells first. An image of
  // several tiles already has corners inside the picture and keeps its quads.
  if (DrawnFromOneTexture(object) && object->quadCount == 1) PlanDeformMesh(object);
  ObjectGeometry& g = object->current.geometry;
  const float w = static_cast<float>(object->width), h = static_cast<float>(object->height);
  const int rows = Rows(object);
  for (int i = 0; i < rows; ++i) {
    for (int k = 0; k < 4; ++k) {
      // The offset is looked up at the corner's place before zoom and rotation, so it belongs to a
      // spot in the picture and not to a spot on the screen.
      const float u = g.quads[i].x[k], v = g.quads[i].y[k];
      // Added to the transformed corners, so a second call before the quads are planned anew comes
      // on top of the first.
      g.transformed[i].x[k] += Bilinear(dx, u, v, w, h);
      g.transformed[i].y[k] += Bilinear(dy, u, v, w, h);
    }
  }
}

void CloseOpenCaptures() {
  // Newest first, so that nested captures give back their render targets in the reverse of the
  // order in which they took them.
  while (g_OpenCaptureCount > 0) {
    const OpenCapture open = g_OpenCaptures[--g_OpenCaptureCount];
    GraphicObject* capture = open.object;
    ResumeScreenMap();
    if (!capture->savedRenderTarget) continue;  // drawn on the screen all along
    // What followed the capture went into its texture: put it back on the
    // screen unfiltered.
    gpu::SetRenderTarget(capture->savedRenderTarget);
    capture->savedRenderTarget = nullptr;
    gpu::Clear(g_ClearColor);
    DisplayTexture* t = GetObjectTileTexture(capture, 0);
    if (!t) continue;
    const ObjectState& cs = ObjectStateOf(capture, open.context.sel);
    BindTexture(t);
    SetDrawMode(capture->drawMode);
    DrawQuadAt(open.context, cs.geometry.transformed[0], cs.geometry.uvs[0], cs.x - 0.5f, cs.y - 0.5f, cs.vertexColour);
    BindTexture(nullptr);
  }
}

void ComputeObjectQuads(GraphicObject* object) {
  if (!object) return;
  ObjectState& s = object->current;
  ObjectGeometry& g = s.geometry;
  // Only this flag re-plans the visible part, quads and texture coordinates. With a transform
  // change alone the stored quads are kept, and the caller must already have copied them to
  // transformed.
  if (object->dirty & kDirtyTexCoords) {
    PixelRect clip;
    if (!ShownPart(object, &clip)) {
      s.visiblePart = 0;
      // Cleared although nothing was planned, so an empty part is not worked out again on each
      // draw; the next change sets the flags anew.
      object->dirty = 0;
      return;
    }
    s.visiblePart = 1;
    if (object->image) {
      ImageQuad quads[kMaxObjectQuads], uvs[kMaxObjectQuads];
      // The planning also fills g.drawn and g.tiles; TileTexture later uses the tile numbers to
      // pair each quad with its texture.
      int n = PlanImageQuads(object->image, s.sourceX, s.sourceY, clip, g.drawn, quads, uvs, kMaxObjectQuads, g.tiles);
      if (n > kMaxObjectQuads) n = kMaxObjectQuads;
      if (n <= 0) s.visiblePart = 0;
      object->quadCount = n > 0 ? n : 0;
      for (int i = 0; i < object->quadCount; ++i) {
        for (int k = 0; k < 4; ++k) {
          g.quads[i].x[k] = quads[i].x[k];
          g.quads[i].y[k] = quads[i].y[k];
          g.uvs[i].x[k] = uvs[i].x[k];
          g.uvs[i].y[k] = uvs[i].y[k];
        }
      }
    } else {
      const float tw = object->textureWidth > 0 ? static_cast<float>(object->textureWidth) : 1.0f;
      const float th = object->textureHeight > 0 ? static_cast<float>(object->textureHeight) : 1.0f;
      const float xs[4] = {static_cast<float>(clip.left), static_cast<float>(clip.right), static_cast<float>(clip.left),
                           static_cast<float>(clip.right)};
      const float ys[4] = {static_cast<float>(clip.top), static_cast<float>(clip.top), static_cast<float>(clip.bottom),
                           static_cast<float>(clip.bottom)};
      for (int k = 0; k < 4; ++k) {
        // Corners are relative to the source offset while texture coordinates are not. With
        // sourceX 64, width 64, a view covering the object and a texture 256 wide, x runs from 0
        // to 64 and u from 0.25 to 0.5.
        g.quads[0].x[k] = xs[k] - static_cast<float>(s.sourceX);
        g.quads[0].y[k] = ys[k] - static_cast<float>(s.sourceY);
        g.uvs[0].x[k] = xs[k] / tw;
        g.uvs[0].y[k] = ys[k] / th;
      }
      g.drawn[0] = 1;
      object->quadCount = 1;
    }
    // Any copy made before this call holds the old quads, so it has to be renewed before the
    // transform.
    CopyQuadsToTransformed(object);
  }
  TransformAndClear(object);
}

void ComputePointQuad(GraphicObject* object) {
  if (!object) return;
  ObjectState& s = object->current;
  ObjectGeometry& g = s.geometry;
  if (object->dirty & kDirtyTexCoords) {
    const float tw = TextureSizeOrOne(object, 0), th = TextureSizeOrOne(object, 1);
    const int n = object->quadCount > kMaxObjectQuads * 4 ? kMaxObjectQuads * 4 : object->quadCount;
    for (int i = 0; i < n; ++i) {
      // The points double as texture positions: the distance from the texture origin, divided by
      // the texture size. Moving a point therefore uncovers another part of the picture instead of
      // stretching it.
      PointX(g.uvs, i) = (PointX(g.quads, i) - s.textureOriginX) / tw;
      PointY(g.uvs, i) = (PointY(g.quads, i) - s.textureOriginY) / th;
    }
    s.visiblePart = 1;
  }
  TransformAndClear(object);
}

void ComputeMultiQuads(GraphicObject* object) {
  if (!object) return;
  if (object->dirty & kDirtyTexCoords) object->current.visiblePart = 1;
  TransformAndClear(object);
}

int GetObjectTileCount(GraphicObject* object) {
  if (!object) return 0;
  switch (ObjectKind(object->drawMode)) {
    case kObjectKindImage: return object->quadCount;
    case kObjectKindMovie: return 1;
    default: return 0;
  }
}

DisplayTexture* GetObjectTileTexture(GraphicObject* object, int index) {
  return object ? TileTexture(object, object->current, object->quadCount, index) : nullptr;
}

void DrawGraphicObject(GraphicObject* object, int stateSelector, int map) {
  if (!object || !g_D3DDevice) return;
  DrawObject(object, ScreenDraw(stateSelector, map));
}

void DrawGraphicObjectScaled(GraphicObject* object, float sx, float sy) {
  if (!object || !g_D3DDevice) return;
  DrawObject(object, ThumbnailDraw(sx, sy));
}

// Draws the image named by thumbnailName through a temporary object at the target's origin. The
// temporary supplies the quads and textures; the object itself supplies the draw mode, the colour
// and the alpha test.
void DrawThumbnailObject(GraphicObject* object, float sx, float sy) {
  if (!object) return;
  GraphicObject* temporary = CreateObjectFromName(object->thumbnailName, 0, nullptr, 0, 0, nullptr);
  if (!temporary) return;
  temporary->current.x = 0.0f;
  temporary->current.y = 0.0f;
  object->dirty |= kDirtyTransform | kDirtyTexCoords;
  // Both flags are forced so that ComputeObjectQuads plans the temporary from scratch before its
  // quads are read.
  temporary->dirty |= kDirtyTransform | kDirtyTexCoords;
  CopyQuadsToTransformed(object);
  ComputeObjectQuads(object);
  CopyQuadsToTransformed(temporary);
  ComputeObjectQuads(temporary);
  if (object->current.alpha > 0) {
    const DrawContext c = ThumbnailDraw(sx, sy);
    SetDrawMode(object->drawMode);
    const ObjectGeometry& g = temporary->current.geometry;
    for (int i = 0; i < temporary->quadCount; ++i) {
      DisplayTexture* t = GetObjectTileTexture(temporary, i);
      if (!t || !g.drawn[i]) continue;
      BindTexture(t);
      DrawQuadAt(c, g.transformed[i], g.uvs[i], -0.5f, -0.5f, object->current.vertexColour);
    }
  }
  // Reached whether or not anything was drawn, so the temporary is handed over for deletion on
  // every path that created it.
  DeleteObjectDeferred(temporary);
}

// The plain and scaled forms of the repeat, wave and multi-quad paths.
void DrawObjectRepeated(GraphicObject* object, int quad, int stateSelector, int map) {
  if (!object) return;
  ObjectState& s = ObjectStateOf(object, stateSelector);
  // Checked against the rows of the chosen state, since the saved one may hold another number of
  // quads.
  if (quad < 0 || quad >= Rows(object, s)) return;
  // RepeatQuad sets neither texture nor draw mode, so the caller must have set both for this quad.
  RepeatQuad(object, s, quad, ScreenDraw(stateSelector, map));
}

void DrawObjectWave(GraphicObject* object, int stateSelector, int map) {
  if (!object) return;
  ObjectState& s = ObjectStateOf(object, stateSelector);
  // Textures are bound per tile inside, but the draw mode is the caller's to set. The call also
  // moves the wave on while g_WaveAdvance is set, so drawing twice in a frame advances it twice.
  WaveRows(object, s, ScreenDraw(stateSelector, map));
}

void DrawMultiQuads(GraphicObject* object, int stateSelector, int map) {
  if (!object) return;
  ObjectState& s = ObjectStateOf(object, stateSelector);
  MultiQuads(object, s, ScreenDraw(stateSelector, map));
}

void DrawObjectRepeatedScaled(GraphicObject* object, int quad, float sx, float sy) {
  if (!object || quad < 0 || quad >= Rows(object)) return;
  RepeatQuad(object, object->current, quad, ThumbnailDraw(sx, sy));
}

void DrawObjectWaveScaled(GraphicObject* object, float sx, float sy) {
  if (!object) return;
  WaveRows(object, object->current, ThumbnailDraw(sx, sy));
}

void DrawMultiQuadsScaled(GraphicObject* object, float sx, float sy) {
  if (!object) return;
  MultiQuads(object, object->current, ThumbnailDraw(sx, sy));
}
