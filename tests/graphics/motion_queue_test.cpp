/*
 * Drives a CMotionQueue with hand-picked clock times and checks what its tracks do to layers, or
 * to targets behind hooks. The usual path is to add slots to tracks, call Start with a begin and
 * an end time, then call UpdateMotionQueue with later times and read the property back. Slots
 * within a track run one after another, while the tracks run side by side. An update returns 1
 * once the queue is done, and a time of -1 cuts it short. The later tests cover ownership: layers
 * hold a counted reference for the queues that move them, so freeing, replacing or copying a
 * layer, or destroying the queue, has to keep both sides in step.
 */
#include "graphics/motion_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "support/layer_fixtures.h"

namespace {

// All times given to a queue are absolute, so tests pass kT0 plus an offset; half of kLength is
// 170 ms, or 10 frames.
constexpr int32_t kT0 = 1003;     // 59 frames of 17 ms
constexpr int32_t kLength = 340;  // 20 frames

// Gives each test one layer of priority 5 at (100, 50), which most expected positions are counted
// from.
class MotionQueue : public layertest::ObjectTableTest {
 protected:
  void SetUp() override {
    ObjectTableTest::SetUp();
    // The hooks are global, so they are cleared on the way in and on the way out; otherwise one
    // test's callbacks would still be installed in the next.
    g_MotionHooks = {};
    object_ = Add(5);
    SetObjectPosition(object_, 100, 50, 0);
  }
  void TearDown() override {
    g_MotionHooks = {};
    ObjectTableTest::TearDown();
  }
  GraphicObject* object_ = nullptr;
};

using Reader = std::vector<float> (*)(GraphicObject*);
using Adder = void (*)(CMotionQueue&, GraphicObject*);

// These readers turn a property into a list of floats, integer ones included, so that one loop can
// compare every motion type with one tolerance.
std::vector<float> Position(GraphicObject* o) { return {o->current.x, o->current.y}; }
std::vector<float> Alpha(GraphicObject* o) { return {static_cast<float>(GetObjectAlpha(o))}; }
std::vector<float> Zoom(GraphicObject* o) { return {o->current.zoomX, o->current.zoomY}; }
std::vector<float> Rotation(GraphicObject* o) { return {o->current.rotX, o->current.rotY, o->current.rotZ}; }
std::vector<float> View(GraphicObject* o) {
  ObjectRect r{};
  GetObjectViewRect(o, &r);
  return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
          static_cast<float>(r.bottom)};
}
std::vector<float> Colour(GraphicObject* o) {
  int32_t r, g, b;
  GetObjectColor(o, &r, &g, &b);
  return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
}
std::vector<float> Origin(GraphicObject* o) { return {o->current.textureOriginX, o->current.textureOriginY}; }
std::vector<float> Wave(GraphicObject* o) {
  const ObjectWave& w = o->current.wave;
  return {w.amplitude, w.step, static_cast<float>(w.speed)};
}

// The adders are plain function pointers, so their lambdas capture nothing and receive the queue
// and the layer as arguments. The three lists must be as long as what the reader returns.
struct TypeCase {
  const char* name;
  Adder add;
  Reader read;
  std::vector<float> start, middle, end;
};

// Each type over 340 ms on one track: at its start, after 170 ms and at the
// queue's end. The object starts at (100, 50), zoom 100, alpha and colour 255.
TEST_F(MotionQueue, EachTypeAtStartMiddleAndEnd) {
  // Most middle values are half the change, but some need working out. The area zoom passes
  // sqrt((100 * 100 + 200 * 200) / 2), about 158.1. The x zoom's divisor of 2 makes its 50 a
  // change of 25, while 0 leaves the y zoom's -50 whole. A move with start speed 0 has covered a
  // quarter of 68, which is 17. The quadratic curve is half its control (50, 100) plus a quarter
  // of its end (100, 0), so (50, 50). Odd halves show in the integers: alpha 255 - 127.5 reads
  // 127, but a view edge of 10.5 reads 11.
  const TypeCase cases[] = {
      {"move",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionMove(0, o, 34, -68, 0, 0, 0); },
       Position,
       {100, 50},
       {117, 16},
       {134, -18}},
      {"accelerate",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionAccelerate(0, o, 100, 0, 200, -100, 0, 0, 0); },
       Position,
       {100, 50},
       {100 + 0.17f * (100 + 200 * 0.17f / 2), 50 + 0.17f * (-100 * 0.17f / 2)},
       {100 + 0.34f * (100 + 200 * 0.34f / 2), 50 + 0.34f * (-100 * 0.34f / 2)}},
      {"move with start speed",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionMoveWithVelocity(0, o, 0, 0, 68, 0, 0, 0, 0); },
       Position,
       {100, 50},
       {117, 50},
       {168, 50}},
      {"turn about a point",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionRotateAround(0, o, 10, 0, 180, 0, 0, 0); },
       Position,
       {100, 50},
       {110, 60},
       {120, 50}},
      {"orbit ends at its end point",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionOrbitTo(0, o, 10, 0, 20, 0, 0, 0, 0, 0); },
       Position,
       {100, 50},
       {110, 60},
       {120, 50}},
      {"alpha",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionAlpha(0, o, -255, 0, 0); },
       Alpha,
       {255},
       {127},
       {0}},
      {"zoom",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionZoom(0, o, 100, 0, 0); },
       Zoom,
       {100, 100},
       {150, 150},
       {200, 200}},
      {"zoom by area",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionZoomQuadratic(0, o, 100, 0, 0, 0); },
       Zoom,
       {100, 100},
       {std::sqrt(25000.0f), std::sqrt(25000.0f)},
       {200, 200}},
      {"zoom x",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionZoomAxis(0, o, 0, 50, 2, 0, 0); },
       Zoom,
       {100, 100},
       {112.5f, 100},
       {125, 100}},
      {"zoom y",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionZoomAxis(0, o, 1, -50, 0, 0, 0); },
       Zoom,
       {100, 100},
       {100, 75},
       {100, 50}},
      {"z rotation",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionRotation(0, o, 90, 0, 0, 0); },
       Rotation,
       {0, 0, 0},
       {0, 0, 45},
       {0, 0, 90}},
      {"x, y, z rotation",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionRotationXYZ(0, o, 30, 60, 90, 0, 0, 0); },
       Rotation,
       {0, 0, 0},
       {15, 30, 45},
       {30, 60, 90}},
      {"view rectangle",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionViewRect(0, o, 10, 21, -30, -40, 0, 0, 0); },
       View,
       {0, 0, 0, 0},
       {5, 11, -15, -20},
       {10, 21, -30, -40}},
      {"quadratic Bezier",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionQuadBezier(0, o, 100, 0, 50, 100, 0, 0, 0); },
       Position,
       {100, 50},
       {150, 100},
       {200, 50}},
      {"cubic Bezier",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionCubicBezier(0, o, 80, 0, 0, 80, 80, 80, 0, 0, 0); },
       Position,
       {100, 50},
       {140, 110},
       {180, 50}},
      {"tint",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionColor(0, o, -255, -128, 0, 0, 0, 0); },
       Colour,
       {255, 255, 255},
       {127, 191, 255},
       {0, 127, 255}},
      {"texture origin",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionTextureScroll(0, o, 34, -10, 0, 0, 0); },
       Origin,
       {0, 0},
       {17, -5},
       {34, -10}},
      {"wave",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionWave(0, o, 2, 0.5f, 11, 0, 0, 0); },
       Wave,
       {0, 0, 0},
       {1, 0.25f, 6},
       {2, 0.5f, 11}},
      {"revert returns to the start",
       [](CMotionQueue& q, GraphicObject* o) { q.AddMotionMove(0, o, 34, 0, 1, 0, 0); },
       Position,
       {100, 50},
       {117, 50},
       {100, 50}},
      {"wait, then a move of its own length",
       [](CMotionQueue& q, GraphicObject* o) {
         // The two lengths add up: the wait fills 0 to 170 and the move 170 to 340, so the layer
         // still stands at 100 in the middle.
         q.AddMotionWait(0, 170, 1);
         // The last argument, 1, appends the move behind the wait; with 0 the track would be
         // replaced and the wait lost.
         q.AddMotionMove(0, o, 34, 0, 0, 170, 1);
       },
       Position,
       {100, 50},
       {100, 50},
       {134, 50}},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset drops the layer of the case before, fixture's included, so object_ has to be made
    // and placed again. The queue lives inside the loop body and has let go of its layer before
    // the next reset.
    ResetGraphicsState();
    object_ = Add(5);
    SetObjectPosition(object_, 100, 50, 0);
    CMotionQueue q;
    c.add(q, object_);
    // Start comes after the slots are added, because a slot added to a started queue is not played
    // over its length.
    ASSERT_EQ(q.Start(kT0, kT0 + kLength), 1);
    const std::vector<float>* expected[] = {&c.start, &c.middle, &c.end};
    const int32_t times[] = {kT0, kT0 + kLength / 2, kT0 + kLength};
    for (int k = 0; k < 3; ++k) {
      // One queue is taken through the three times in rising order, and only the update at the end
      // time may report that it is done.
      EXPECT_EQ(q.UpdateMotionQueue(times[k]), k == 2 ? 1 : 0);
      const std::vector<float> got = c.read(object_);
      // This stops the test on a length mismatch, before the loop below could index past the
      // expected values.
      ASSERT_EQ(got.size(), expected[k]->size());
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], (*expected[k])[i], 1e-3) << "time " << k << " value " << i;
    }
  }
}

// The direction is 90 degrees, so the whole swing goes into y. At 170 ms the sine's argument is
// about 81.17, giving r of about -4.9 and a y of about 54.9; x stays at 100.
TEST_F(MotionQueue, ShakeFollowsItsWaveAndEndsWhereItBegan) {
  CMotionQueue q;
  ASSERT_EQ(q.AddMotionShake(0, object_, 10, 3000, 0, 90, 0, 0, 0, 0), 1);
  q.Start(kT0, kT0 + kLength);
  q.UpdateMotionQueue(kT0 + 170);
  const float r = 10 * std::sin(3000.0f * 170.0f / 6283.185f);
  const float a = 90.0f * 2.0f * 3.1415925f / 360.0f;
  EXPECT_NEAR(object_->current.x, 100 + r * std::cos(a), 1e-3);
  EXPECT_NEAR(object_->current.y, 50 - r * std::sin(a), 1e-3);
  EXPECT_EQ(q.UpdateMotionQueue(kT0 + kLength), 1);
  EXPECT_FLOAT_EQ(object_->current.x, 100);
  EXPECT_FLOAT_EQ(object_->current.y, 50);
}

// The queue has 340 ms to run, so the return to (100, 50) at 102 ms comes from the decay and not
// from the queue's end. A loss of 100 a second fits the 90 ms noted below, since 10 - 9 = 1, and
// leaves about 4.9 at 51 ms.
TEST_F(MotionQueue, ShakeStopsOnceItsAmplitudeHasDecayed) {
  CMotionQueue q;
  q.AddMotionShakeFreq(0, object_, 10, 1000, 100, 0, 0, 0, 0, 0);  // below 1 after 90 ms
  q.Start(kT0, kT0 + kLength);
  q.UpdateMotionQueue(kT0 + 51);
  EXPECT_NE(object_->current.x, 100);
  q.UpdateMotionQueue(kT0 + 102);
  EXPECT_FLOAT_EQ(object_->current.x, 100);
  EXPECT_FLOAT_EQ(object_->current.y, 50);
}

// Full alpha for the first quarter of each period, 0 from three quarters;
// the colour layer goes when the slot ends.
TEST_F(MotionQueue, FlashPeriodsAndItsLayer) {
  CMotionQueue q;
  // Unlike the other adders, this one returns the total time, 2 periods of 340 ms, which the queue
  // is then started with.
  EXPECT_EQ(q.AddMotionFlash(0, 2, 340, 0x123456, 0, 0), 680);
  GraphicObject* flash = ResolveObjectHandle(q.slots[0][0]->flash);
  ASSERT_NE(flash, nullptr);
  EXPECT_EQ(flash->priority, 33);
  q.Start(kT0, kT0 + 680);
  struct Step {
    int32_t t;
    uint32_t drawn;
  } steps[] = {{0, 255}, {85, 255}, {170, 128}, {255, 0}, {323, 0}, {340, 255}, {425, 255}, {595, 0}};
  for (const Step& s : steps) {
    q.UpdateMotionQueue(kT0 + s.t);
    // The drawn alpha is the top byte of the vertex colour.
    EXPECT_EQ(flash->current.vertexColour >> 24, s.drawn) << s.t;
  }
  EXPECT_EQ(GetObjectAlpha(flash), 0);
  q.UpdateMotionQueue(kT0 + 680);
  // The end only marks the layer as deleted and empties the slot's handle; nothing has been
  // collected yet, so the pointer can still be read here.
  EXPECT_EQ(flash->current.flags & kStateDeleted, kStateDeleted);
  EXPECT_EQ(q.slots[0][0]->flash, ObjectHandle{});
}

// Adds up what the hooks are told. Window 0 starts at 200 so that a change of -200 brings it
// exactly to 0.
struct Targets {
  int32_t windowAlpha[4] = {200, 0, 0, 0};
  float camera[3] = {};
  float rotation[3] = {};
  float intensity = 0;
  std::vector<int32_t> sounds;
};
// The hook lambdas capture nothing and reach the test's local Targets through this pointer, so it
// must be set before a queue calls a hook.
Targets* g_Targets = nullptr;

// Apart from the alpha getter and the sound, the hooks receive changes and not absolute values.
// Summing them therefore shows where a target ended, and a reverted motion has to sum to 0.
void InstallTargets() {
  g_MotionHooks.getTextWindowAlpha = [](int32_t w) { return g_Targets->windowAlpha[w]; };
  g_MotionHooks.addTextWindowAlpha = [](int32_t w, int32_t d) { g_Targets->windowAlpha[w] += d; };
  g_MotionHooks.addCameraPosition = [](int32_t, float x, float y, float z) {
    g_Targets->camera[0] += x;
    g_Targets->camera[1] += y;
    g_Targets->camera[2] += z;
  };
  g_MotionHooks.addCameraRotation = [](int32_t, float x, float y, float z) {
    g_Targets->rotation[0] += x;
    g_Targets->rotation[1] += y;
    g_Targets->rotation[2] += z;
  };
  g_MotionHooks.addCameraIntensity = [](int32_t, float d) { g_Targets->intensity += d; };
  g_MotionHooks.playSoundEffect = [](int32_t id, int32_t loop) {
    EXPECT_EQ(loop, 0);
    g_Targets->sounds.push_back(id);
  };
}

TEST_F(MotionQueue, TextWindowCameraAndSoundCueThroughTheirOwners) {
  Targets targets;
  g_Targets = &targets;
  InstallTargets();
  CMotionQueue q;
  q.AddMotionTextWindowAlpha(0, 0, -200, 0, 0, 0);
  q.AddMotionCameraMove(1, 3, 34, 0, -68, 0, 0, 0);
  // An angle of 3600 is one full turn, so half-way the sum is pi radians; the revert then takes it
  // back to 0.
  q.AddMotionCameraRotate(2, 3, 3600, 0, 0, 1, 0, 0);  // reverts
  // An intensity of 255 corresponds to 1.0, hence 0.5 half-way.
  q.AddMotionCameraIntensity(3, 3, 255, 0, 0, 0);
  q.AddMotionSoundCue(4, 7, 0, 170, 0);
  q.Start(kT0, kT0 + kLength);
  q.UpdateMotionQueue(kT0 + 170);
  EXPECT_EQ(targets.windowAlpha[0], 100);
  EXPECT_NEAR(targets.camera[0], 17, 1e-4);
  EXPECT_NEAR(targets.camera[2], -34, 1e-4);
  EXPECT_NEAR(targets.rotation[0], 6.2831855f / 2, 1e-4);
  EXPECT_NEAR(targets.intensity, 0.5f, 1e-5);
  EXPECT_EQ(targets.sounds, std::vector<int32_t>{7});  // its slot ended at 170
  q.UpdateMotionQueue(kT0 + kLength);
  EXPECT_EQ(targets.windowAlpha[0], 0);
  EXPECT_NEAR(targets.camera[0], 34, 1e-4);
  EXPECT_NEAR(targets.rotation[0], 0, 1e-5);
  EXPECT_NEAR(targets.intensity, 1, 1e-5);
  // Still one sound: a cue that has played is not played again by later updates.
  EXPECT_EQ(targets.sounds.size(), 1u);
  // The queue is destroyed after this line, and a destructor may still apply ends that are due.
  // Its motions must be finished by now, or a hook would go through the null pointer.
  g_Targets = nullptr;
}

// Slots on two tracks and another change all act on one property; motions
// of a relative queue count into the running total, which saves leave out.
TEST_F(MotionQueue, MotionsOnOnePropertyAddUpAndStayOutOfTheSavedValue) {
  // The argument 1 makes the queue relative, so its moves also go into totalX and totalY.
  CMotionQueue q(1);
  q.AddMotionMove(0, object_, 30, 0, 0, 0, 0);
  q.AddMotionMove(1, object_, 40, -20, 0, 0, 0);
  q.Start(kT0, kT0 + kLength);
  q.UpdateMotionQueue(kT0 + 170);
  MoveObject(object_, 5, 0, 0);  // a script move in the middle
  // Half of 30 plus half of 40 is 35, and the script's 5 comes on top. Updates must add to the
  // current position: writing start plus change would wipe out the script's move.
  EXPECT_FLOAT_EQ(object_->current.x, 100 + 35 + 5);
  q.UpdateMotionQueue(kT0 + kLength);
  EXPECT_FLOAT_EQ(object_->current.x, 175);
  EXPECT_FLOAT_EQ(object_->current.y, 30);
  // Of the 175, the tracks' 70 are in the total, so 105 remains: the starting 100 and the script's
  // 5.
  EXPECT_FLOAT_EQ(object_->current.x - object_->current.totalX, 105);
  EXPECT_FLOAT_EQ(object_->current.y - object_->current.totalY, 50);
  CMotionQueue plain;
  plain.AddMotionAlpha(0, object_, -100, 0, 0);
  plain.Start(kT0, kT0 + kLength);
  plain.UpdateMotionQueue(kT0 + kLength);
  // A plain queue leaves totalAlpha alone, so its change becomes part of the saved value: 255 -
  // 100 = 155.
  EXPECT_EQ(object_->current.alpha - object_->current.totalAlpha, 155);
}

// At 51 ms the first move is about half done and the second has not begun, yet the cut must
// deliver both in full, along with the rotation on the other track.
TEST_F(MotionQueue, CutAppliesEveryEndInTrackAndSlotOrder) {
  CMotionQueue q;
  q.AddMotionMove(0, object_, 10, 0, 0, 100, 1);
  q.AddMotionMove(0, object_, 0, 10, 0, 100, 1);
  q.AddMotionRotation(1, object_, 45, 0, 0, 0);
  q.Start(kT0, kT0 + kLength);
  q.UpdateMotionQueue(kT0 + 51);
  EXPECT_EQ(q.UpdateMotionQueue(-1), 1);
  EXPECT_FLOAT_EQ(object_->current.x, 110);
  EXPECT_FLOAT_EQ(object_->current.y, 60);
  EXPECT_FLOAT_EQ(object_->current.rotZ, 45);
  EXPECT_EQ(q.finished, 1);
  EXPECT_EQ(q.running, 0);
  // A finished queue keeps reporting that it is done and moves nothing, even for a time before the
  // cut.
  EXPECT_EQ(q.UpdateMotionQueue(kT0 + 17), 1);
  EXPECT_FLOAT_EQ(object_->current.x, 110);
}

TEST_F(MotionQueue, AnUntimedQueueRunsUntilCut) {
  CMotionQueue q;
  q.AddMotionAlpha(0, object_, -100, 0, 0);
  q.AddMotionMove(1, object_, 100, 0, 0, 340, 0);
  // An end one below the start makes the length wrap to 0xFFFFFFFF ms. The alpha slot with length
  // 0 takes that whole span, while the move with its own 340 ms completes normally.
  q.Start(kT0, kT0 - 1);
  EXPECT_EQ(q.UpdateMotionQueue(kT0 + 1000000), 0);
  EXPECT_EQ(GetObjectAlpha(object_), 255);  // t / 0xFFFFFFFF rounds to nothing, never backwards
  EXPECT_FLOAT_EQ(object_->current.x, 200);
  EXPECT_EQ(q.UpdateMotionQueue(-1), 1);
  EXPECT_EQ(GetObjectAlpha(object_), 155);
  EXPECT_EQ(q.finished, 1);
}

// A cut of an untimed queue: the shaken layer goes back to its place and an
// accelerated one stays where it had got to.
TEST_F(MotionQueue, ACutOfAnUntimedQueueLeavesNoLayerOffItsPlace) {
  GraphicObject* other = Add(6);
  SetObjectPosition(other, 10, 20, 0);
  CMotionQueue q;
  q.AddMotionShake(0, object_, 8, 2000, 0, 90, 0, 1, 0, 0);
  q.AddMotionAccelerate(1, other, 100, 0, 50, 0, 0, 0, 0);
  q.Start(kT0, kT0 - 1);
  EXPECT_EQ(q.UpdateMotionQueue(kT0 + 1000), 0);
  // After one second the distance is 100 * 1 + 50 * 1 / 2 = 125, from a start of 10.
  EXPECT_NEAR(other->current.x, 10 + 100 + 25, 0.01);
  EXPECT_EQ(q.UpdateMotionQueue(-1), 1);
  EXPECT_FLOAT_EQ(object_->current.x, 100);
  EXPECT_FLOAT_EQ(object_->current.y, 50);
  // The cut must not work out the acceleration for the wrapped length, which would throw the layer
  // far away.
  EXPECT_NEAR(other->current.x, 135, 0.01);
  EXPECT_FLOAT_EQ(other->current.y, 20);
}

TEST_F(MotionQueue, SlotAddedAfterStartEndsAtOnceWithItsPlainChange) {
  CMotionQueue q;
  q.AddMotionWait(0, 100, 0);
  q.Start(kT0, kT0 + kLength);
  // By 119 ms the wait is over and the move's turn has come, but its 200 ms are not played: the
  // full (7, 3) is there at once.
  q.AddMotionMove(0, object_, 7, 3, 0, 200, 1);
  q.UpdateMotionQueue(kT0 + 119);
  EXPECT_FLOAT_EQ(object_->current.x, 107);
  EXPECT_FLOAT_EQ(object_->current.y, 53);
}

TEST_F(MotionQueue, ClearedTrackKeepsItsPlaceUntilTheNextStart) {
  CMotionQueue q;
  q.AddMotionWait(0, 17, 0);
  q.AddMotionWait(0, 17, 1);
  q.Start(kT0, kT0 + kLength);
  q.UpdateMotionQueue(kT0 + 20);
  // The first wait ended at 17 ms, so at 20 ms the track stands on slot 1.
  EXPECT_EQ(q.current[0], 1);
  q.ClearTrack(0, 0);
  EXPECT_EQ(q.current[0], 1);
  // The cleared track takes this move into slot 0, while the track's place is still 1.
  q.AddMotionMove(0, object_, 10, 0, 0, 0, 0);
  q.UpdateMotionQueue(kT0 + 40);
  EXPECT_FLOAT_EQ(object_->current.x, 100);  // slot 0 is behind the track's place
  // A new Start sends the track back to slot 0, and the move runs at last.
  q.Start(kT0 + 40, kT0 + 40 + kLength);
  q.UpdateMotionQueue(kT0 + 40 + kLength);
  EXPECT_FLOAT_EQ(object_->current.x, 110);
}

TEST_F(MotionQueue, SlotsOfATrackAndTheAnyTrack) {
  CMotionQueue q;
  for (int i = 0; i < kMotionSlotsPerTrack; ++i) EXPECT_EQ(q.AddMotionMove(0, object_, 1, 0, 0, 10, 1), 1);
  EXPECT_EQ(q.AddMotionMove(0, object_, 1, 0, 0, 10, 1), 0);
  // Append clear replaces the whole track, applying no end values.
  EXPECT_EQ(q.AddMotionMove(0, object_, 5, 0, 0, 10, 0), 1);
  EXPECT_EQ(q.slots[0][1], nullptr);
  EXPECT_FLOAT_EQ(object_->current.x, 100);
  // Replacing the track released the references of the removed slots; only the new slot's is left.
  EXPECT_EQ(object_->refs->Find(kRefMotionQueue, &q)->count, 1);
  for (int t = 1; t < kMotionTracks; ++t) q.AddMotionMove(t, object_, 1, 0, 0, 0, 0);
  // A track number outside the range asks for any track. Every track holds a move now, so there is
  // none to give.
  EXPECT_EQ(q.AllocSlot(64, 0), nullptr);
  EXPECT_EQ(q.AllocSlot(-1, 0), nullptr);
  q.ClearTrack(9, 0);
  EXPECT_EQ(q.AllocSlot(200, 1), q.slots[9][0]);
  q.ClearTrack(9, 0);
  q.AddMotionWait(9, 10, 0);
  q.AddMotionWait(9, 10, 1);
  EXPECT_EQ(q.AllocSlot(64, 1), q.slots[9][0]);  // a track of waits is taken over
  EXPECT_EQ(q.slots[9][1], nullptr);
  EXPECT_EQ(q.AddMotionMove(70, object_, 1, 0, 0, 0, 0), 0);
}

// Freeing a layer must reach every slot that points at it, here two on different tracks, and leave
// the slot of the other layer running.
TEST_F(MotionQueue, AFreedObjectLeavesNoTrackPointingAtIt) {
  GraphicObject* other = Add(6);
  CMotionQueue q;
  q.AddMotionMove(0, object_, 34, 0, 0, 0, 0);
  q.AddMotionShake(1, object_, 5, 100, 0, 0, 0, 0, 0, 0);
  q.AddMotionMove(2, other, 34, 0, 0, 0, 0);
  q.Start(kT0, kT0 + kLength);
  q.UpdateMotionQueue(kT0 + 170);
  DeleteObject(object_);
  CollectDeletedObjects();
  SaveAllObjectStates();
  CollectDeletedObjects();
  EXPECT_EQ(q.slots[0][0]->object, nullptr);
  EXPECT_EQ(q.slots[1][0]->object, nullptr);
  // The slot stays in its track but is marked finished, so the next update passes over it instead
  // of using the null object.
  EXPECT_EQ(q.slots[0][0]->type, kMotionFinished);
  EXPECT_EQ(q.FindObjectByPriority(5), nullptr);
  EXPECT_EQ(q.FindObjectByPriority(6), other);
  EXPECT_EQ(q.UpdateMotionQueue(kT0 + kLength), 1);
  EXPECT_FLOAT_EQ(other->current.x, 34);
}

TEST_F(MotionQueue, AReplacedObjectsTracksMoveTheNewOne) {
  CMotionQueue q;
  q.AddMotionMove(0, object_, 34, 0, 0, 0, 0);
  q.Start(kT0, kT0 + kLength);
  q.UpdateMotionQueue(kT0 + 170);
  GraphicObject* next = Add(5);
  SetObjectPosition(next, 0, 0, 0);
  // The new layer takes over the references along with the tracks they stand for, and the old one
  // gets the new layer's list. Without the swap, freeing the old layer would finish the tracks.
  std::swap(next->refs, object_->refs);
  object_->refs->owner = object_;
  // Points the queue's slots at the new layer; this has to happen before the old one is freed.
  next->refs->Retarget(next);
  DeleteObject(object_);
  CollectDeletedObjects();
  SaveAllObjectStates();
  CollectDeletedObjects();
  q.UpdateMotionQueue(kT0 + kLength);
  // The old layer had received 17 of the 34, so only the remaining 17 reach the new one, which
  // started at 0.
  EXPECT_FLOAT_EQ(next->current.x, 17);
}

TEST_F(MotionQueue, ADuplicateIsNotMovedByTheOriginalsTracks) {
  CMotionQueue q;
  q.AddMotionMove(0, object_, 34, 0, 0, 0, 0);
  const uint32_t id = DuplicateAndRegisterObject(object_, 0, 0, 0);
  GraphicObject* copy = FindObjectById(static_cast<int32_t>(id));
  ASSERT_NE(copy, nullptr);
  // References are not copied with the layer, since no slot of the queue points at the copy.
  EXPECT_EQ(copy->refs->Find(kRefMotionQueue, &q), nullptr);
  q.Start(kT0, kT0 + kLength);
  q.UpdateMotionQueue(kT0 + kLength);
  EXPECT_FLOAT_EQ(object_->current.x, 134);
  EXPECT_FLOAT_EQ(copy->current.x, 100);
  DeleteObject(copy);
  CollectDeletedObjects();
}

TEST_F(MotionQueue, TheQueueLetsGoOfItsObjectsWhenDestroyed) {
  {
    CMotionQueue q;
    q.AddMotionMove(0, object_, 10, 0, 0, 0, 0);
    q.AddMotionTextureScroll(1, object_, 10, 0, 0, 0, 0);
    // One entry per queue, counting its slots: a move and a texture scroll make 2.
    EXPECT_EQ(object_->refs->Find(kRefMotionQueue, &q)->count, 2);
  }
  EXPECT_EQ(object_->refs->count, 0u);
  EXPECT_FLOAT_EQ(object_->current.x, 110);  // an unstarted queue still applies its ends
  // This queue is created on the heap, so it is ended with DestroyMotionQueue and not by leaving a
  // scope.
  auto* queue = CMotionQueue::CMotionQueueRelative(1);
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(queue->relative, 1);
  queue->AddMotionMove(0, object_, 10, 0, 0, 0, 0);
  DestroyMotionQueue(queue);
  EXPECT_EQ(object_->refs->count, 0u);
}

}  // namespace
