/*
 * Checks the numbers that turn a layer's state into corner positions and texture coordinates,
 * without reading a pixel. Most tests build a Layer, change its current state, run
 * ComputeObjectQuads and read row 0 of the transformed quads and of the uvs. That call leaves
 * dirty at 0, so a test that computes a second time first sets the dirty bit for the part it
 * changed. The point quad and tile count tests work on a bare object instead and destroy it
 * themselves.
 */
#include "graphics/object_drawing.h"

#include <gtest/gtest.h>

#include "graphics/frame_renderer.h"
#include "graphics/object_table.h"
#include "support/renderer_fixture.h"

namespace {

// An imageless 200 x 100 layer: one quad equal to its rectangle.
struct Layer {
  GraphicObject* o;
  Layer() : o(AllocGraphicObject()) {
    o->width = 200;
    o->height = 100;
    // The texture is larger than the layer, so coordinates divide by 256 and not by the layer's
    // size: the right edge gets 200/256 = 0.78125.
    o->textureWidth = o->textureHeight = 256;
    rendertest::ShowState(o->current, 200, 100, 0, 0);
  }
  // The record belongs to this struct, so a Layer declared inside a loop starts each case from a
  // new record.
  ~Layer() { DestroyObjectRecord(o, 1); }
  const QuadRow& Transformed() const { return o->current.geometry.transformed[0]; }
};

TEST(ObjectGeometry, UnscaledUnrotatedKeepsTheQuad) {
  Layer l;
  ComputeObjectQuads(l.o);
  EXPECT_EQ(l.o->dirty, 0u);
  EXPECT_EQ(l.o->quadCount, 1);
  // Corner order in a row: top left, top right, bottom left, bottom right. The other tests index
  // corners by it.
  const float xs[4] = {0, 200, 0, 200}, ys[4] = {0, 0, 100, 100};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(l.Transformed().x[k], xs[k]);
    EXPECT_EQ(l.Transformed().y[k], ys[k]);
    EXPECT_FLOAT_EQ(l.o->current.geometry.uvs[0].x[k], xs[k] / 256);
  }
}

TEST(ObjectGeometry, ViewRectangleAndOffsetCutTheQuad) {
  Layer l;
  l.o->current.viewLeft = 50;
  l.o->current.viewRight = 120;
  l.o->current.sourceX = 10;
  ComputeObjectQuads(l.o);
  // Source (10..210) meets the moved view (60..130): drawn at 50..120.
  EXPECT_EQ(l.Transformed().x[0], 50.0f);
  EXPECT_EQ(l.Transformed().x[1], 120.0f);
  EXPECT_FLOAT_EQ(l.o->current.geometry.uvs[0].x[0], 60.0f / 256);
  l.o->current.viewLeft = 300;
  l.o->current.viewRight = 400;
  // The first call cleared dirty, so the new view needs its bit set. Moved by the offset it is
  // 310..410, past the source's end at 210, and nothing is left to show.
  l.o->dirty = kDirtyTexCoords;
  ComputeObjectQuads(l.o);
  EXPECT_EQ(l.o->current.visiblePart, 0);
}

TEST(ObjectGeometry, ExtremeOffsetsAndViewEdgesDoNotOverflow) {
  struct Case {
    int32_t sourceX, viewLeft, viewRight;
    int visible;
  };
  // Adding the width or a view edge to these offsets leaves the 32-bit range, for example
  // INT32_MAX - 50 + 200. In the last case the view has no width.
  const Case cases[] = {
      {INT32_MAX - 50, 0, 200, 1},  // offset near the top of the range
      {INT32_MIN + 50, -100, 200, 1},
      {0, INT32_MIN, INT32_MAX, 1},  // a view wider than anything
      {100, INT32_MAX, INT32_MAX, 0},
  };
  for (const Case& c : cases) {
    Layer l;
    l.o->current.sourceX = c.sourceX;
    l.o->current.viewLeft = c.viewLeft;
    l.o->current.viewRight = c.viewRight;
    ComputeObjectQuads(l.o);
    EXPECT_EQ(l.o->current.visiblePart, c.visible) << c.sourceX << " " << c.viewLeft;
  }
}

// Zoom is a percentage and the pivot is at (100, 50): x runs from 50 to 150, and the bottom edge
// moves from 100 to 150.
TEST(ObjectGeometry, ZoomAboutThePivot) {
  Layer l;
  l.o->current.zoomX = 50.0f;
  l.o->current.zoomY = 200.0f;
  ComputeObjectQuads(l.o);
  EXPECT_FLOAT_EQ(l.Transformed().x[0], 100 + 0.5f * (0 - 100));
  EXPECT_FLOAT_EQ(l.Transformed().x[1], 100 + 0.5f * (200 - 100));
  EXPECT_FLOAT_EQ(l.Transformed().y[2], 50 + 2.0f * (100 - 50));
}

struct RotationCase {
  float rx, ry, rz;
  float cornerDx, cornerDy;  // corner relative to the pivot
  float wantDx, wantDy;
};

// y grows downward, so a positive z angle turns counter-clockwise on the screen.
TEST(ObjectGeometry, RotationTable) {
  const RotationCase cases[] = {
      {0, 0, 90, 10, 0, 0, -10},  // z only: a right corner moves up
      {0, 0, 180, 10, 0, -10, 0},
      {0, 30, 0, 100, 0, 86.17f, 0},  // y: 86.6 with perspective 0.995
      {0, 0, 0, 10, 5, 10, 5},
  };
  for (const RotationCase& c : cases) {
    Layer l;
    // Move the pivot so that corner 0 (0, 0) is at (dx, dy) from it.
    l.o->current.pivotX = -c.cornerDx;
    l.o->current.pivotY = -c.cornerDy;
    l.o->current.rotX = c.rx;
    l.o->current.rotY = c.ry;
    l.o->current.rotZ = c.rz;
    ComputeObjectQuads(l.o);
    // Measured from the pivot again, as in the table; the tolerance absorbs the rounding of sine
    // and cosine.
    EXPECT_NEAR(l.Transformed().x[0] - l.o->current.pivotX, c.wantDx, 0.01f) << c.rx << " " << c.ry << " " << c.rz;
    EXPECT_NEAR(l.Transformed().y[0] - l.o->current.pivotY, c.wantDy, 0.01f) << c.rx << " " << c.ry << " " << c.rz;
  }
}

TEST(ObjectGeometry, OnlyTheTransformIsRedoneForAZoomChange) {
  Layer l;
  ComputeObjectQuads(l.o);
  l.o->current.zoomX = 200.0f;
  // Only the transform bit is set, so the quads of the first call must serve again: the right
  // edge, 100 from the pivot, lands at 300.
  l.o->dirty = kDirtyTransform;
  // The drawing path copies the quads before recomputing.
  l.o->current.geometry.transformed[0] = l.o->current.geometry.quads[0];
  ComputeObjectQuads(l.o);
  EXPECT_FLOAT_EQ(l.Transformed().x[1], 100 + 2.0f * (200 - 100));
}

TEST(ObjectGeometry, PointQuadTextureCoordinates) {
  GraphicObject* o = AllocGraphicObject();
  o->drawKind = kDrawPointQuad;
  o->textureWidth = o->textureHeight = 64;
  rendertest::ShowState(o->current, 64, 64, 0, 0);
  o->current.textureOriginX = 8;
  o->current.textureOriginY = 4;
  // Points are (x, y) pairs over the row's eight floats, and so are their
  // texture coordinates.
  const float points[8] = {8, 4, 40, 4, 8, 36, 40, 36};
  QuadRow& row = o->current.geometry.quads[0];
  // Fills x with points 0 and 1 and y with points 2 and 3. Each coordinate is then (point -
  // origin) / 64, so point 1 has u = (40 - 8) / 64 = 0.5.
  for (int i = 0; i < 4; ++i) {
    row.x[i] = points[i];
    row.y[i] = points[4 + i];
  }
  o->quadCount = 4;
  ComputePointQuad(o);
  const QuadRow& uv = o->current.geometry.uvs[0];
  EXPECT_FLOAT_EQ(uv.x[0], 0.0f);
  EXPECT_FLOAT_EQ(uv.x[2], 0.5f);  // point 1: u
  EXPECT_FLOAT_EQ(uv.x[3], 0.0f);  // point 1: v
  EXPECT_FLOAT_EQ(uv.y[1], 0.5f);  // point 2: v
  EXPECT_FLOAT_EQ(uv.y[2], 0.5f);  // point 3: u
  EXPECT_EQ(o->current.visiblePart, 1);
  DestroyObjectRecord(o, 1);
}

TEST(ObjectGeometry, TileCountsByKind) {
  GraphicObject* o = AllocGraphicObject();
  o->quadCount = 3;
  EXPECT_EQ(GetObjectTileCount(o), 3);
  // This mode counts one tile whatever quadCount says; the next one counts none, so even tile 0
  // has no texture.
  o->drawMode = 0x20000000u;
  EXPECT_EQ(GetObjectTileCount(o), 1);
  o->drawMode = 0x10000000u;
  EXPECT_EQ(GetObjectTileCount(o), 0);
  EXPECT_EQ(GetObjectTileTexture(o, 0), nullptr);
  EXPECT_EQ(GetObjectTileCount(nullptr), 0);
  DestroyObjectRecord(o, 1);
}

}  // namespace
