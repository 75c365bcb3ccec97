/*
 * Checks the calls that change, order and find layers. Tests add layers with the fixture's Add,
 * which takes a priority and optionally an id and a size, then read the results from the layer's
 * current state, from getters or from g_ObjectTable. In the property setters and adders the last
 * argument is 0 for a plain change and 1 for a relative motion; the latter is also summed in the
 * total fields, so that value minus total leaves the part a save keeps. Some changes also reach
 * children or linked layers, and those tests read the other layer.
 */
#include "graphics/object_properties.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "graphics/object_table.h"
#include "graphics/object_tree.h"
#include "support/layer_fixtures.h"

namespace {

using Props = layertest::ObjectTableTest;

// Angles are kept from 0 up to but not including 360, after a set as well as after an add: 20 +
// 350 = 370 becomes 10, and 359.5 + 0.5 becomes 0. The large case is 2777777 full turns and 280
// degrees.
TEST_F(Props, RotationsStayInOneTurn) {
  GraphicObject* o = Add(5);
  struct Case {
    float set, add, expect;
  } cases[] = {{-30, 0, 330}, {720, 0, 0}, {20, 350, 10}, {0, -1, 359}, {1.0e9f, 0, 280}, {359.5f, 0.5f, 0}};
  for (const Case& c : cases) {
    SetObjectRotation(o, c.set, 0);
    AddObjectRotation(o, c.add, 0);
    EXPECT_NEAR(GetObjectRotation(o), c.expect, 0.01) << c.set << " + " << c.add;
  }
  // Each axis wraps by itself: -90 becomes 270 and 450 becomes 90.
  SetObjectRotationXYZ(o, -90, 450, 10, 0);
  float x, y, z;
  GetObjectRotationXYZ(o, &x, &y, &z);
  EXPECT_FLOAT_EQ(x, 270);
  EXPECT_FLOAT_EQ(y, 90);
  EXPECT_FLOAT_EQ(z, 10);
}

TEST_F(Props, AlphaIsStoredAsGivenAndDrawnClamped) {
  GraphicObject* o = Add(5);
  struct Case {
    int32_t alpha;
    uint32_t drawn;
  } cases[] = {{300, 255}, {-5, 0}, {128, 128}, {0, 0}};
  for (const Case& c : cases) {
    SetObjectAlpha(o, c.alpha, 0);
    EXPECT_EQ(GetObjectAlpha(o), c.alpha);
    // The drawn alpha is the top byte of the vertex colour, limited to 0..255, while the getter
    // returns the unlimited value.
    EXPECT_EQ(o->current.vertexColour >> 24, c.drawn) << c.alpha;
  }
  SetObjectAlpha(o, 255, 0);
  o->flags |= kObjectParentAlpha;
  // The layer's own alpha is at its full 255, so the parent's 128 is what shows in the drawn
  // alpha.
  SetParentAlpha(o, 128);
  EXPECT_EQ(o->current.vertexColour >> 24, 128u);
  // A missing layer reads as -1, which a layer can also hold, since alpha is stored as given.
  EXPECT_EQ(GetObjectAlpha(nullptr), -1);
}

TEST_F(Props, ColourRepacksTheVertexColourUnderItsAlpha) {
  GraphicObject* o = Add(5);
  SetObjectAlpha(o, 0x40, 0);
  SetObjectColor(o, 300, -2, 0x12, 0);
  EXPECT_EQ(o->current.vertexColour, 0x40FF0012u);
  // The add works on the stored values, not the clamped ones: green is -2 + 0x34 = 0x32, where a
  // clamped 0 would have given 0x34. Red is 300 - 300 = 0.
  AddObjectColor(o, -300, 0x34, 0, 0);
  EXPECT_EQ(o->current.vertexColour, 0x40003212u);
  int32_t r, g, b;
  GetObjectColor(o, &r, &g, &b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 0x32);
}

// Script colours may be any 32-bit value: the change passed to children and
// the totals wrap instead of overflowing.
TEST_F(Props, ExtremeScriptColoursWrapAndClamp) {
  GraphicObject* parent = Add(5);
  GraphicObject* child = AllocGraphicObject();
  // Starting at 255 makes the child end exactly on the parent's new red once the wrapped change is
  // added.
  child->current.red = child->current.green = child->current.blue = 255;
  child->inheritFlags = kInheritColour;
  ASSERT_TRUE(AddChildObject(parent, child, kInheritColour));
  SetObjectColor(parent, INT32_MIN, INT32_MAX, 0, 0);
  // Only the packed colour is clamped: red at INT32_MIN gives 00 and green at INT32_MAX gives FF.
  EXPECT_EQ(parent->current.vertexColour & 0xFFFFFFu, 0x00FF00u);
  EXPECT_EQ(child->current.red, INT32_MIN);  // 255 moved by the parent's change
  // As a relative set this counts its change. For red, INT32_MAX - INT32_MIN wraps to -1, and
  // INT32_MAX - (-1) wraps back to INT32_MIN, so the check below subtracts unsigned values, where
  // wrapping is defined.
  SetObjectColor(parent, INT32_MAX, INT32_MIN, 0, 1);
  EXPECT_EQ(parent->current.vertexColour & 0xFFFFFFu, 0xFF0000u);
  // What a save keeps, value - total, is the absolute set.
  EXPECT_EQ(static_cast<uint32_t>(parent->current.red) - static_cast<uint32_t>(parent->current.totalRed),
            static_cast<uint32_t>(INT32_MIN));
}

TEST_F(Props, IntegerPositionsTruncateAndSaturate) {
  GraphicObject* o = Add(5);
  int32_t x = 0, y = 0;
  // Truncation goes toward zero, so -2.75 reads as -2 and not as -3.
  SetObjectPosition(o, -2.75f, 3.5f, 0);
  ASSERT_EQ(GetObjectPositionInt(o, &x, &y), 1);
  EXPECT_EQ(x, -2);
  EXPECT_EQ(y, 3);
  // As a float INT32_MAX rounds up to 2147483648, one past the largest int, so a plain cast back
  // would be undefined.
  SetObjectPosition(o, static_cast<float>(INT32_MAX), static_cast<float>(INT32_MIN), 0);
  MoveObject(o, -1.0e10f, 0, 0);
  ASSERT_EQ(GetObjectPositionInt(o, &x, &y), 1);
  EXPECT_EQ(x, INT32_MIN);
  EXPECT_EQ(y, INT32_MIN);
  MoveObject(o, 3.0e10f, 0, 0);
  // Either coordinate may be left out by passing null; here y is.
  GetObjectPositionInt(o, &x, nullptr);
  EXPECT_EQ(x, INT32_MAX);
}

// value - total is what a save keeps: relative changes drop out of it.
TEST_F(Props, RelativeChangesAddUpAndStayOutOfTheSavedValue) {
  GraphicObject* o = Add(5);
  // A reference, so each check sees the state after the latest call.
  const ObjectState& s = o->current;
  SetObjectPosition(o, 100, 50, 0);
  MoveObject(o, 10, 5, 1);   // a relative motion
  MoveObject(o, 3, 4, 0);    // a plain move
  MoveObject(o, -20, 1, 1);  // another relative motion
  // 100 + 10 + 3 - 20 = 93, of which the two relative motions make -10; the plain move of 3 stays
  // in the saved 103.
  EXPECT_FLOAT_EQ(s.x, 93);
  EXPECT_FLOAT_EQ(s.totalX, -10);
  EXPECT_FLOAT_EQ(s.x - s.totalX, 103);
  EXPECT_FLOAT_EQ(s.y - s.totalY, 54);
  // The step from 93 to 200 is 107, which takes the total from -10 to 97 and leaves the saved
  // value alone.
  SetObjectPosition(o, 200, 0, 1);  // a relative set counts its change
  EXPECT_FLOAT_EQ(s.x - s.totalX, 103);
  SetObjectPosition(o, 200, 0, 0);  // an absolute set forgets the relative part
  EXPECT_FLOAT_EQ(s.totalX, 0);

  SetObjectZoom(o, 150, 0);
  AddObjectZoom(o, 20, 1);
  EXPECT_FLOAT_EQ(s.zoomX - s.totalZoomX, 150);
  SetObjectAlpha(o, 200, 0);
  AddObjectAlpha(o, -50, 1);
  // A plain add changes the saved value: alpha is 200 - 50 - 10 = 140 with a total of -50, so 190
  // is kept.
  AddObjectAlpha(o, -10, 0);
  EXPECT_EQ(s.alpha, 140);
  EXPECT_EQ(s.alpha - s.totalAlpha, 190);
  SetObjectColor(o, 100, 100, 100, 0);
  // Each channel has its own total: red counts +20 and green -10, and both still save as 100.
  SetObjectColor(o, 120, 90, 100, 1);
  EXPECT_EQ(s.red - s.totalRed, 100);
  EXPECT_EQ(s.green - s.totalGreen, 100);
  SetObjectViewRect(o, ObjectRect{0, 0, 100, 50}, 0);
  AddObjectViewRect(o, ObjectRect{5, 5, -5, -5}, 1);
  EXPECT_EQ(s.viewRight - s.totalViewRight, 100);
  SetObjectSourceOffset(o, 4, 4, 0);
  SetObjectSourceOffset(o, 10, 0, 1);
  EXPECT_EQ(s.sourceX - s.totalSourceX, 4);
  SetObjectRotation(o, 10, 0);
  AddObjectRotation(o, 30, 1);
  EXPECT_FLOAT_EQ(s.rotZ - s.totalRotZ, 10);
}

TEST_F(Props, ChildrenFollowTheirParentByTheirInheritFlags) {
  GraphicObject* parent = Add(5);
  GraphicObject* follower = AllocGraphicObject();
  GraphicObject* stays = AllocGraphicObject();
  ASSERT_TRUE(AddChildObject(parent, follower, kInheritPosition | kInheritAlpha));
  ASSERT_TRUE(AddChildObject(parent, stays, 0));
  follower->inheritFlags = kInheritPosition | kInheritAlpha;
  // Placed after it was attached, so the parent's later move by (100, 10) comes on top: (130, 50).
  SetObjectPosition(follower, 30, 40, 0);
  SetObjectPosition(parent, 100, 10, 0);
  EXPECT_FLOAT_EQ(follower->current.x, 130);
  EXPECT_FLOAT_EQ(follower->current.y, 50);
  EXPECT_FLOAT_EQ(stays->current.x, 0);
  SetObjectAlpha(parent, 77, 0);
  EXPECT_EQ(follower->current.alpha, 77);
  EXPECT_EQ(stays->current.alpha, 0);
}

// x is the layer's left edge, so the pivot's 50 is taken off the target: code 3 gives 590 to put
// the pivot at 640, and y is 340 to put it at 360. Codes 0 and 6 place the layer just outside the
// left and right edges.
TEST_F(Props, PositionCodesPlaceThePivot) {
  GraphicObject* o = Add(5, 0, 200, 100);
  SetObjectPivot(o, 50, 20);
  struct Case {
    int32_t code;
    float x;
  } cases[] = {{0, -200}, {1, -50}, {3, 590}, {6, 1280}, {7, 590}, {455, 1150}, {112, 960}};
  for (const Case& c : cases) {
    SetObjectPositionByCode(o, c.code, 0);
    EXPECT_FLOAT_EQ(o->current.x, c.x) << c.code;
    EXPECT_FLOAT_EQ(o->current.y, 340) << c.code;
  }
}

// The outer borders fall where the middle of the 100 wide layer passes 0 and 1280: at x = 1230 it
// is on 1280 and still in zone 5, at 1231 it is in zone 6. The pair 260 and 261 marks an inner
// border.
TEST_F(Props, ScreenZoneAtItsBorders) {
  GraphicObject* o = Add(5, 0, 100, 100);
  struct Case {
    float x;
    int zone;
  } cases[] = {{-100, 0}, {-50, 1}, {260, 2}, {261, 3}, {664, 4}, {1230, 5}, {1231, 6}};
  for (const Case& c : cases) {
    SetObjectPosition(o, c.x, 0, 0);
    EXPECT_EQ(GetObjectScreenZone(o), c.zone) << c.x;
  }
  EXPECT_EQ(GetObjectScreenZone(nullptr), -1);
}

TEST_F(Props, WaveSwitchesOffWhenFlat) {
  GraphicObject* o = Add(5);
  SetObjectWave(o, 0.005f, 1, 2, 0);
  EXPECT_EQ(o->current.wave.active, 0);
  // A phase other than 0 shows that setting the wave starts it over.
  o->current.wave.phase = 3;
  SetObjectWave(o, 0.02f, 1, 2, 0);
  EXPECT_EQ(o->current.wave.active, 1);
  EXPECT_FLOAT_EQ(o->current.wave.phase, 0);
}

TEST_F(Props, PriorityChangesKeepTiesInArrivalOrder) {
  GraphicObject* a = Add(5);
  GraphicObject* b = Add(5);
  GraphicObject* c = Add(8);
  // The result is the layer's new index in the table. Setting the priority it already has leaves b
  // at 1, behind a.
  EXPECT_EQ(SetObjectPriority(b, 5), 1);
  EXPECT_EQ(SetObjectPriority(a, 8), 2);  // after the one already at 8
  EXPECT_EQ(g_ObjectTable[0], b);
  EXPECT_EQ(g_ObjectTable[1], c);
  EXPECT_EQ(SetObjectPriority(a, 1), 0);
  EXPECT_EQ(g_ObjectTable[0], a);
}

TEST_F(Props, OrderMovesOnlyAmongEqualPriorities) {
  GraphicObject* a = Add(5, 11);
  GraphicObject* b = Add(5, 12);
  GraphicObject* c = Add(5, 13);
  GraphicObject* d = Add(6, 14);
  // Asked for five places, the layer moves only two, past b and c, and the call still returns 1.
  // Only an unknown id gives 0.
  EXPECT_EQ(MoveObjectInOrder(11, 5), 1);  // stops before the layer of another priority
  EXPECT_EQ(g_ObjectTable[2], a);
  EXPECT_EQ(g_ObjectTable[3], d);
  EXPECT_EQ(MoveObjectInOrder(11, -1), 1);
  EXPECT_EQ(g_ObjectTable[0], b);
  EXPECT_EQ(g_ObjectTable[1], a);
  EXPECT_EQ(g_ObjectTable[2], c);
  EXPECT_EQ(MoveObjectInOrder(99, 1), 0);
}

TEST_F(Props, FindersSkipDeletedLayersExceptByName) {
  GraphicObject* a = Add(5, 21);
  std::snprintf(a->objectName, sizeof a->objectName, "hero");
  GraphicObject* b = Add(7, 22);
  // Deleting only marks the layer here: it stays in the table, so the search by name and
  // IsObjectLive still see it.
  DeleteObject(a);
  EXPECT_EQ(FindObjectById(21), nullptr);
  EXPECT_EQ(FindObjectByName(5, "hero"), a);
  EXPECT_EQ(GetNthObject(0, -1), b);
  EXPECT_EQ(GetNthObject(0, 7), nullptr);
  int32_t position = 0;
  // The position is a cursor that the call moves past the layer it found, so the same call again
  // finds nothing more.
  EXPECT_EQ(FindObjectInPriorityRange(1, 10, &position), b);
  EXPECT_EQ(FindObjectInPriorityRange(1, 10, &position), nullptr);
  EXPECT_EQ(IsObjectLive(a), 1);
  // This flag is global and must be set back before the test ends, or later lookups in the same
  // process would fail too.
  g_GraphicsReady = 0;
  EXPECT_EQ(FindObjectById(22), nullptr);
  g_GraphicsReady = 1;
}

TEST_F(Props, TrackedMovesCarryTheLinkChainAndTheReferrer) {
  GraphicObject* a = Add(5);
  GraphicObject* b = Add(5);
  LinkObjectAfter(a, b);
  // Only the address of this variable counts: AddRef, Find and Release use it as the key of the
  // referrer.
  int queue = 0;
  const int entry = a->refs->AddRef(kRefMotionQueue, &queue);
  // The move reaches b through the link and is also noted in the referrer's entry as dx and dy.
  MoveObjectTracked(a, 5, 6, entry, 1);
  EXPECT_FLOAT_EQ(b->current.x, 5);
  EXPECT_FLOAT_EQ(a->refs->Find(kRefMotionQueue, &queue)->dx, 5);
  EXPECT_FLOAT_EQ(a->refs->Find(kRefMotionQueue, &queue)->dy, 6);
  a->refs->Release(kRefMotionQueue, &queue);
}

TEST_F(Props, StateBitsByPriority) {
  GraphicObject* a = Add(5);
  GraphicObject* b = Add(9);
  // Clears the bit of value 4, taking 7 to 3, and only at this priority, so b keeps 7.
  SetStateBitsAtPriority(5, 0);
  EXPECT_EQ(a->current.bits, 3u);
  EXPECT_EQ(b->current.bits, 7u);
  // The upper end belongs to the range: b at 9 is changed as well.
  SetStateBitsInPriorityRange(1, 9, 0);
  EXPECT_EQ(b->current.bits, 3u);
  // The last argument is the mask of bits to set or clear; the bits outside it stay, so 3 becomes
  // 7.
  SetObjectStateBits(a, 1, 4);
  EXPECT_EQ(a->current.bits, 7u);
}

}  // namespace
