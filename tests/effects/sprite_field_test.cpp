// The 3-D sprite field: the cameras' projection of known points, emitters'
// spawn timing, the save block and one frame on the device.
#include "effects/sprite_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "app/app_state.h"
#include "base/shared_routines.h"
#include "effects/effects_hooks.h"
#include "effects/effects_state.h"
#include "graphics/display_layer.h"
#include "graphics/graphic_object.h"
#include "graphics/motion_queue.h"
#include "graphics/screen_map.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/renderer_fixture.h"
#include "support/result_digests.h"
#include "system_data/settings.h"

namespace {

constexpr float kPi = 3.14159265f;

// A camera at the origin looking down +z: screen x grows with x, y with y.
CSpriteCamera PlainCamera() {
  CSpriteCamera c;
  c.SetPosition(1, 0, 0, 0);
  c.SetRotation(1, 0, 0, 0);
  c.SetFades(0, 5000, 0, 5000, 1.0f, 1.0f, 500.0f);
  c.SetIntensity(1, 1.0f);
  return c;
}

class SpriteField : public ::testing::Test {
 protected:
  void SetUp() override {
    // The motion queue reaches cameras through hooks the effects fill at
    // start-up; whichever test of this program runs first.
    RegisterEffectsHooks();
    ResetEngineState();
    EngineSeedRand(1);
  }
  void TearDown() override { ResetEngineState(); }
};

TEST_F(SpriteField, KnownPointsLandWhereThePerspectiveSays) {
  const CSpriteCamera c = PlainCamera();
  struct Case {
    float x, y, z;
    int result;
    float sx, sy;
  } const cases[] = {
      {0, 0, 500, 0, 640, 360},     {100, 50, 500, 0, 740, 410},
      {-200, 0, 1000, 0, 540, 360}, {0, 0, 0, -1, 0, 0},  // on the camera plane
      {0, 0, -10, -1, 0, 0},                              // behind it
      {5000, 0, 100, -1, 0, 0},                           // far off the side of the screen
      {0, 0, 6000, -1, 0, 0},                             // past the far limit
  };
  for (const Case& k : cases) {
    ProjectedSprite p{};
    const float point[3] = {k.x, k.y, k.z};
    EXPECT_EQ(c.Project(point, 1.0f, 10, 10, &p), k.result) << k.x << "," << k.y << "," << k.z;
    if (k.result < 0) continue;
    EXPECT_FLOAT_EQ(p.x, k.sx);
    EXPECT_FLOAT_EQ(p.y, k.sy);
    EXPECT_FLOAT_EQ(p.distance, std::sqrt(k.x * k.x + k.y * k.y + k.z * k.z));
  }
  // A camera moved off the origin sees the point straight ahead of it at the centre.
  CSpriteCamera moved = PlainCamera();
  moved.SetPosition(1, 30, 100, -500);
  ProjectedSprite p{};
  const float ahead[3] = {30, 100, 0};
  ASSERT_EQ(moved.Project(ahead, 1.0f, 10, 10, &p), 0);
  EXPECT_FLOAT_EQ(p.x, 640);
  EXPECT_FLOAT_EQ(p.y, 360);
  EXPECT_FLOAT_EQ(p.distance, 500);
}

TEST_F(SpriteField, DepthFadesAndSizesFollowTheCamerasSettings) {
  CSpriteCamera c = PlainCamera();
  c.SetFades(100, 1000, 200, 800, 1.0f, 0.5f, 500.0f);
  EXPECT_FLOAT_EQ(c.farLimit, 1900.0f);
  struct Case {
    float z, alpha, size;
  } const cases[] = {{150, 0.5f, 1900.0f - 150}, {550, 1.0f, 0.75f}, {900, 0.5f, 1900.0f - 900}};
  for (const Case& k : cases) {
    ProjectedSprite p{};
    const float point[3] = {0, 0, k.z};
    ASSERT_GE(c.Project(point, 1.0f, 10, 10, &p), 0) << k.z;
    EXPECT_NEAR(p.alpha, k.alpha, 1e-5) << k.z;
    if (k.z == 550) {
      EXPECT_NEAR(p.sizeFactor, k.size, 1e-5);
    }
  }
  ProjectedSprite p{};
  const float nearPoint[3] = {0, 0, 90};
  EXPECT_EQ(c.Project(nearPoint, 1.0f, 10, 10, &p), -1) << "nearer than the near fade start";
  c.SetIntensity(1, 0);
  const float mid[3] = {0, 0, 550};
  EXPECT_EQ(c.Project(mid, 1.0f, 10, 10, &p), -1) << "no intensity, nothing shown";
}

TEST_F(SpriteField, AConstantSizeNeedsNoVanishingDistance) {
  CSpriteCamera c = PlainCamera();
  c.SetFades(0, 1000, 0, 1000, 0.5f, 0.5f, 500.0f);
  EXPECT_FLOAT_EQ(c.farLimit, 1000.0f);
  ProjectedSprite p{};
  const float point[3] = {0, 0, 700};
  ASSERT_EQ(c.Project(point, 1.0f, 10, 10, &p), 0);
  EXPECT_FLOAT_EQ(p.sizeFactor, 0.5f);
}

TEST_F(SpriteField, AQuarterTurnAboutXLooksAlongY) {
  CSpriteCamera c = PlainCamera();
  c.SetRotation(1, 900 * 2 * kPi / 3600, 0, 0);
  ProjectedSprite p{};
  const float ahead[3] = {0, 400, 0};
  EXPECT_GE(c.Project(ahead, 1.0f, 10, 10, &p), 0);
  EXPECT_NEAR(p.distance, 400.0f, 1e-3);
  const float before[3] = {0, 0, 400};
  EXPECT_EQ(c.Project(before, 1.0f, 10, 10, &p), -1);
}

TEST_F(SpriteField, TheFocusDepthSplitsFrontFromBack) {
  GetEmitterScene()->focus[2] = 600;
  CSpriteCamera c = PlainCamera();
  ProjectedSprite p{};
  const float nearPoint[3] = {0, 0, 300}, farPoint[3] = {0, 0, 900};
  EXPECT_EQ(c.Project(nearPoint, 1.0f, 10, 10, &p), 1);
  EXPECT_EQ(c.Project(farPoint, 1.0f, 10, 10, &p), 0);
  const float atFocus[3] = {0, 0, 600};
  EXPECT_EQ(c.Project(atFocus, 1.0f, 10, 10, &p), 0) << "a sprite at the focus is drawn behind";
  c.fixedDepthMode = 1;
  c.fixedDepth = 250;
  EXPECT_EQ(c.Project(farPoint, 1.0f, 10, 10, &p), 1);
  EXPECT_FLOAT_EQ(p.x, 640.0f);
}

TEST_F(SpriteField, CamerasAreFoundAndChangedById) {
  CameraDescription d{};
  d.farFadeEnd = d.farFadeStart = 1000;
  d.sizeNear = d.sizeFar = 1;
  d.focalLength = 500;
  d.intensity = 0.5f;
  ASSERT_TRUE(CreateSpriteCamera(4, d));
  ASSERT_TRUE(CreateSpriteCamera(9, d));
  EXPECT_EQ(GetSpriteCameraCount(), 2);
  EXPECT_TRUE(MoveSpriteCamera(4, 1, 10, 20, 30));
  EXPECT_TRUE(MoveSpriteCamera(4, 0, 1, 1, 1));
  EXPECT_TRUE(SetSpriteCameraIntensity(4, 0, 0.25f));
  EXPECT_FALSE(MoveSpriteCamera(5, 1, 0, 0, 0));
  const CSpriteCamera* c = FindSpriteCamera(4);
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->pos[2], 31.0f);
  EXPECT_FLOAT_EQ(c->intensity, 0.75f);
  // The motion queue reaches cameras by id through its hooks.
  ASSERT_NE(g_MotionHooks.addCameraPosition, nullptr);
  g_MotionHooks.addCameraPosition(9, 5, 0, 0);
  g_MotionHooks.addCameraIntensity(9, -0.5f);
  EXPECT_FLOAT_EQ(FindSpriteCamera(9)->pos[0], 5.0f);
  EXPECT_FLOAT_EQ(FindSpriteCamera(9)->intensity, 0.0f);
  ASSERT_TRUE(CreateSpriteCamera(4, d));  // the same id again: no new camera
  EXPECT_EQ(GetSpriteCameraCount(), 2);
  FreeSpriteEmittersAndCameras();
  EXPECT_EQ(GetSpriteCameraCount(), 0);
}

TEST_F(SpriteField, TheSaveBlockHasItsSizeAndRefusesTruncation) {
  CameraDescription d{};
  d.position[0] = 1;
  d.nearFadeStart = 2;
  d.nearFadeFull = 3;
  d.farFadeEnd = 4;
  d.farFadeStart = 5;
  d.focalLength = 6;
  d.sizeFar = 7;
  d.sizeNear = 8;
  d.intensity = 0.5f;
  ASSERT_TRUE(CreateSpriteCamera(3, d));
  GetEmitterScene()->windA[0] = 0.25f;
  GetEmitterScene()->focus[2] = 800;
  EXPECT_EQ(SaveEmitterField(nullptr), 48u + 60u);
  std::vector<uint8_t> bytes;
  ByteWriter w(&bytes);
  ASSERT_EQ(SaveEmitterField(&w), 108u);
  ASSERT_EQ(bytes.size(), 108u);
  auto f32 = [&](size_t at) {
    float v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
  };
  EXPECT_FLOAT_EQ(f32(4), 0.25f);
  EXPECT_FLOAT_EQ(f32(36), 800.0f);
  EXPECT_EQ(bytes[40], 0);  // no emitters
  EXPECT_EQ(bytes[44], 1);  // one camera
  EXPECT_EQ(bytes[48], 3);  // its id
  const float record[] = {1, 0, 0, 0, 0, 0, 2, 3, 4, 5, 6, 7, 8, 0.5f};
  for (size_t i = 0; i < 14; ++i) EXPECT_FLOAT_EQ(f32(52 + 4 * i), record[i]) << i;

  FreeSpriteEmittersAndCameras();
  for (size_t cut : {size_t{0}, size_t{43}, size_t{47}, size_t{107}}) {
    ByteReader r(bytes.data(), cut);
    EXPECT_FALSE(RestoreEmitterField(r)) << cut;
    EXPECT_EQ(GetSpriteCameraCount(), 0);
  }
  std::vector<uint8_t> huge = bytes;
  huge[44] = 0xFF;  // a camera count the block cannot hold
  ByteReader bad(huge.data(), huge.size());
  EXPECT_FALSE(RestoreEmitterField(bad));
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(RestoreEmitterField(r));
  const CSpriteCamera* c = FindSpriteCamera(3);
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->sizeNear, 8.0f);
  EXPECT_FLOAT_EQ(c->farFadeStart, 5.0f);
  EXPECT_FLOAT_EQ(c->intensity, 0.5f);
  EXPECT_FLOAT_EQ(g_EmitterScene.focus[2], 800.0f);
  EXPECT_EQ(g_SpriteFieldRunning, 0);
}

TEST_F(SpriteField, ParsedImageNamesEndInsideTheirField) {
  std::vector<uint8_t> bytes;
  ByteWriter w(&bytes);
  w.U32(0);
  w.Zeros(36);
  w.U32(1);
  w.I32(4);
  for (int i = 0; i < kEmitterNameBytes; ++i) w.U8('x');
  w.Zeros(64);
  w.U32(0);
  ASSERT_EQ(bytes.size(), 48u + 196u);
  ByteReader r(bytes.data(), bytes.size());
  EmitterFieldRecords records;
  ASSERT_TRUE(ParseEmitterFieldBlock(r, &records));
  ASSERT_EQ(records.emitters.size(), 1u);
  EXPECT_EQ(records.emitters[0].id, 4);
  EXPECT_EQ(std::strlen(records.emitters[0].description.imageName), 127u);
  bytes[0] = 2;  // a running flag of neither 0 nor 1
  ByteReader bad(bytes.data(), bytes.size());
  EXPECT_FALSE(ParseEmitterFieldBlock(bad, &records));
}

// Emitters need their image: these run on the device.
class SpriteFieldOnScreen : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    ResetEngineState();
    RegisterEffectsHooks();
    LayerSceneTest::SetUp();
    EngineSeedRand(5);
    WriteImage("spark.epa", 16, 16, 0xFFFFFFFF);
  }
  void TearDown() override {
    ResetEffectsState();
    LayerSceneTest::TearDown();
  }
  static EmitterDescription Spark(int32_t maxLive) {
    EmitterDescription d{};
    std::strcpy(d.imageName, "spark.epa");
    d.maxLive = maxLive;
    d.centre[2] = 500;
    d.box[0] = d.box[1] = 400;
    d.box[2] = 200;
    d.sizeScale = 1;
    return d;
  }
  static CameraDescription Lens() {
    CameraDescription c{};
    c.nearFadeStart = 0;
    c.nearFadeFull = 0;
    c.farFadeEnd = c.farFadeStart = 5000;
    c.focalLength = 500;
    c.sizeNear = c.sizeFar = 1;
    c.intensity = 1;
    return c;
  }
  void DrawRibbonsOfOneImage(bool fullscreen);
  // One spark from a point, moving right, with trails on.
  static bool StartOneTrailingSpark() {
    EmitterDescription d = Spark(1);
    d.box[0] = d.box[1] = d.box[2] = 0;
    d.baseVelocity[0] = 2.0f;
    if (!CreateSpriteEmitter(1, d) || !CreateSpriteCamera(1, Lens())) return false;
    EnableSpriteTrails(8, 6, 2);
    StartSpriteEmitters();
    return true;
  }
};

TEST_F(SpriteFieldOnScreen, EmittersClampTheirMaximumAndSpawnOnTime) {
  ASSERT_TRUE(CreateSpriteEmitter(1, Spark(1500)));
  EXPECT_EQ(FindSpriteEmitter(1)->description.maxLive, 1024);
  EXPECT_FLOAT_EQ(FindSpriteEmitter(1)->imageWidth, 16.0f);
  ASSERT_TRUE(CreateSpriteCamera(1, Lens()));
  StartSpriteEmitters();
  ASSERT_TRUE(SetSpriteEmitterParam(1, 1, 0, 0, 0));
  for (int frame = 1; frame <= 5; ++frame) {
    UpdateEmitterField();
    EXPECT_EQ(FindSpriteEmitter(1)->liveCount, frame);
  }
  EXPECT_GT(GetProjectedSpriteCount(), 0);
  const ProjectedSprite* list = GetProjectedSprites();
  for (int32_t i = 1; i < GetProjectedSpriteCount(); ++i) EXPECT_LE(list[i - 1].distance, list[i].distance);
  EXPECT_FALSE(CreateSpriteEmitter(2, [] {
    EmitterDescription d{};
    std::strcpy(d.imageName, "none.epa");
    return d;
  }()));
}

TEST_F(SpriteFieldOnScreen, APreRollMovesEverySpriteWithoutWind) {
  EmitterDescription d = Spark(10);
  d.baseVelocity[1] = 1.0f;
  ASSERT_TRUE(CreateSpriteEmitter(1, d));
  StartSpriteEmitters();
  const float y0 = FindSpriteEmitter(1)->sprites[0].pos[1];
  const float vy = FindSpriteEmitter(1)->sprites[0].vel[1];
  AdvanceSpriteEmitters(60);
  EXPECT_EQ(FindSpriteEmitter(1)->liveCount, 10);
  EXPECT_FLOAT_EQ(FindSpriteEmitter(1)->sprites[0].pos[1], y0 + 60 * vy);
}

TEST_F(SpriteFieldOnScreen, EmittersSurviveASaveAndLoad) {
  EmitterDescription d = Spark(300);
  d.intervalMin = 2;
  d.intervalMax = 5;
  ASSERT_TRUE(CreateSpriteEmitter(7, d));
  ASSERT_TRUE(CreateSpriteCamera(2, Lens()));
  StartSpriteEmitters();
  std::vector<uint8_t> bytes;
  ByteWriter w(&bytes);
  ASSERT_EQ(SaveEmitterField(&w), 48u + 196u + 60u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[48]), 9), "spark.epa");
  FreeEmitterField();
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(RestoreEmitterField(r));
  const CSpriteEmitter* e = FindSpriteEmitter(7);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->description.maxLive, 300);
  EXPECT_EQ(e->description.intervalMax, 5);
  EXPECT_EQ(e->running, 1);
  EXPECT_EQ(g_SpriteFieldRunning, 1);
  EXPECT_NE(FindSpriteCamera(2), nullptr);
}

TEST_F(SpriteFieldOnScreen, ProjectedSpritesAreDrawnInTheirPass) {
  EmitterDescription d = Spark(1);
  d.box[0] = d.box[1] = d.box[2] = 0;  // the one sprite sits at (0, 0, 500)
  GetEmitterScene()->focus[2] = 1000;  // in front of the focus: pass 1
  ASSERT_TRUE(CreateSpriteEmitter(1, d));
  ASSERT_TRUE(CreateSpriteCamera(1, Lens()));
  StartSpriteEmitters();
  UpdateEmitterField();
  ASSERT_EQ(GetProjectedSpriteCount(), 1);
  EXPECT_EQ(GetProjectedSprites()[0].front, 1);
  RenderFrame(0, 1, 1);
  EXPECT_TRUE(rendertest::NearRgb(gltest::ReadPixel(640, 360), 0xFFFFFF, 8));
  EXPECT_TRUE(rendertest::NearRgb(gltest::ReadPixel(660, 360), 0x000000, 8));
}

// A trail keeps the last points of its sprite (the oldest falls off once it
// is full), greys its old points out and goes once its sprite is no longer
// seen and every point has faded.
TEST_F(SpriteFieldOnScreen, TrailsFollowTheirSpriteAndFadeAway) {
  ASSERT_TRUE(StartOneTrailingSpark());
  for (int i = 0; i < 40; ++i) UpdateEmitterField();
  ASSERT_EQ(GetSpriteTrailCount(), 1);
  ASSERT_EQ(GetProjectedSpriteCount(), 1);
  const ProjectedSprite now = GetProjectedSprites()[0];
  RenderFrame(0, 1, 1);
  SetSpriteCameraIntensity(1, 1, 0);  // nothing seen from now on
  UpdateEmitterField();
  EXPECT_EQ(GetSpriteTrailCount(), 1) << "detached, still fading";
  for (int i = 0; i < 8; ++i) UpdateEmitterField();
  EXPECT_EQ(GetSpriteTrailCount(), 0);
  EXPECT_GT(now.x, 640.0f);
}

// A trail whose sprite went unseen for a frame lets go of it: when the
// sprite shows again it starts a trail of its own, and the old one fades
// out alone.
TEST_F(SpriteFieldOnScreen, ASpriteSeenAgainStartsANewTrail) {
  ASSERT_TRUE(StartOneTrailingSpark());
  for (int i = 0; i < 10; ++i) UpdateEmitterField();
  ASSERT_EQ(GetSpriteTrailCount(), 1);
  SetSpriteCameraIntensity(1, 1, 0);
  UpdateEmitterField();
  SetSpriteCameraIntensity(1, 1, 1);
  UpdateEmitterField();
  EXPECT_EQ(GetProjectedSpriteCount(), 1);
  EXPECT_EQ(GetSpriteTrailCount(), 2) << "a new trail for the sprite seen again";
  for (int i = 0; i < 12; ++i) UpdateEmitterField();
  EXPECT_EQ(GetSpriteTrailCount(), 1) << "the old trail has faded; the new one follows the sprite";
}

// Trails of one image go to the screen together; each is its own ribbon and
// nothing joins the end of one to the start of the next, also scaled into a
// full screen.
TEST_F(SpriteFieldOnScreen, TrailsOfOneImageEachDrawTheirOwnRibbon) {
  // The window and its mode come back however the case ends.
  struct WindowedAfterwards {
    int32_t mode = g_FullscreenMode;
    ~WindowedAfterwards() {
      SetFullScreenSetting(false);
      g_FullscreenMode = mode;
      ResetDisplayDevice(1);
    }
  } windowed;
  g_FullscreenMode = 2;
  for (bool fullscreen : {false, true}) {
    SetFullScreenSetting(fullscreen);
    ASSERT_EQ(ResetDisplayDevice(1), 1) << fullscreen;
    DrawRibbonsOfOneImage(fullscreen);
    FreeEmitterField();
  }
}

void SpriteFieldOnScreen::DrawRibbonsOfOneImage(bool fullscreen) {
  ASSERT_TRUE(CreateSpriteEmitter(1, Spark(1)));
  GraphicObject* image = FindSpriteEmitter(1)->image;
  ASSERT_NE(image, nullptr);
  EnableSpriteTrails(16, 64, 32);
  const float rows[3] = {100, 300, 500};
  for (int k = 0; k < 10; ++k) {
    for (int r = 0; r < 3; ++r) {
      ProjectedSprite p{};
      p.x = 100.0f + 10.0f * static_cast<float>(k);
      p.y = rows[r];
      p.left = p.x - 4;
      p.right = p.x + 4;
      p.top = p.y - 4;
      p.bottom = p.y + 4;
      p.alpha = 1.0f;
      p.colour = 0xFFFFFFFFu;
      p.sizeFactor = 1;
      p.image = image;
      AddTrailPoint(100 + r, p);
    }
  }
  ASSERT_EQ(GetSpriteTrailCount(), 3);
  RenderFrame(0, 1, 1);
  auto at = [](float x, float y) {
    MapPointToScreen(&x, &y);
    return gltest::ReadPixel(static_cast<int>(x), static_cast<int>(y));
  };
  for (float y : rows) {
    for (int x : {110, 150, 180}) {
      EXPECT_TRUE(rendertest::NearRgb(at(static_cast<float>(x), y), 0xFFFFFF, 8)) << x << "," << y << fullscreen;
    }
    // Each ribbon's ends stay where its first and last points are.
    EXPECT_TRUE(rendertest::NearRgb(at(101, y), 0xFFFFFF, 8)) << y << fullscreen;
    EXPECT_TRUE(rendertest::NearRgb(at(189, y), 0xFFFFFF, 8)) << y << fullscreen;
    EXPECT_TRUE(rendertest::NearRgb(at(196, y), 0x000000, 8)) << y << fullscreen;
  }
  // Between the rows, and on the way from one ribbon's end to the next one's start.
  for (int y : {200, 400}) {
    for (int x : {100, 145, 190}) {
      EXPECT_TRUE(rendertest::NearRgb(at(static_cast<float>(x), static_cast<float>(y)), 0x000000, 8))
          << x << "," << y << fullscreen;
    }
  }
}

// A camera record's floats are read as they are stored: an infinite
// intensity times a hard far fade at the sprite's depth is NaN, which passes
// every "nothing to show" test; the sprite must come out clear.
TEST_F(SpriteFieldOnScreen, AnInfiniteIntensityAtAHardFadeGivesAClearSprite) {
  EmitterDescription d{};
  std::strcpy(d.imageName, "spark.epa");
  d.maxLive = 1;
  d.centre[2] = 500;
  d.sizeScale = 1;
  ASSERT_TRUE(CreateSpriteEmitter(1, d));
  CameraDescription c{};
  c.farFadeEnd = c.farFadeStart = 500;  // the sprite sits at (0, 0, 500)
  c.focalLength = 500;
  c.sizeNear = c.sizeFar = 1;
  c.intensity = std::numeric_limits<float>::infinity();
  ASSERT_TRUE(CreateSpriteCamera(1, c));
  CSpriteEmitter* emitter = FindSpriteEmitter(1);
  ASSERT_NE(emitter, nullptr);
  ASSERT_NE(emitter->image, nullptr);
  emitter->image->drawMode = 1;  // an additive image: its colour is the alpha in every byte
  StartSpriteEmitters();
  UpdateEmitterField();
  ASSERT_EQ(GetProjectedSpriteCount(), 1);
  EXPECT_EQ(GetProjectedSprites()[0].colour, 0u);
}

// The n-th point of a sprite moving right and down, 2 pixels wide.
ProjectedSprite TrailPoint(int n) {
  ProjectedSprite p{};
  p.x = static_cast<float>(10 * n);
  p.y = static_cast<float>(5 * n);
  p.left = p.x - 1;
  p.right = p.x + 1;
  p.top = p.y - 1;
  p.bottom = p.y + 1;
  p.alpha = 1.0f;
  p.colour = 0xFFFFFFFFu;
  p.sizeFactor = 1;
  return p;
}

TEST(SpriteTrail, KeepsItsLastPointsAndGreysTheOldOnes) {
  CSpriteTrail t;
  ASSERT_TRUE(t.Init(4, 0, 6, 2));
  for (int i = 0; i < 30; ++i) {
    t.AddPoint(TrailPoint(i));
    t.Fade();
  }
  EXPECT_EQ(t.segments, 4);
  EXPECT_FLOAT_EQ(t.Point(0).x, 290.0f);  // the newest first
  EXPECT_FLOAT_EQ(t.Point(4).x, 250.0f);
  EXPECT_EQ(t.Point(0).age, 1);
  // Moving right and down: the right-top and left-bottom corners.
  EXPECT_FLOAT_EQ(t.Vertex(0).x, 291.0f);
  EXPECT_FLOAT_EQ(t.Vertex(0).y, 144.0f);
  EXPECT_FLOAT_EQ(t.Vertex(1).x, 289.0f);
  EXPECT_EQ(t.Vertex(0).diffuse, 0xFFFFFFFFu) << "younger than the fade start";
  EXPECT_EQ(t.Vertex(2 * 3).diffuse, 0xFFBFBFBFu) << "faded at age 3 of 2..6: 3/4 of full";
  EXPECT_EQ(t.Vertex(2 * 3 + 1).diffuse, 0xFFBFBFBFu);
  EXPECT_EQ(t.Point(4).used, 1);
  EXPECT_FALSE(t.IsDone());
}

// After every point added, while it fills (from its far end) and across the
// moves of the window back to the top of its buffers, the trail holds the
// newest points in order with their ages, corners and greys; short trails too.
TEST(SpriteTrail, TheWindowHoldsTheNewestPointsAfterEveryAdd) {
  const uint32_t greys[5] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFBFBFBFu, 0xFF808080u};
  for (const int len : {1, 2, 4}) {
    SCOPED_TRACE(len);
    CSpriteTrail t;
    ASSERT_TRUE(t.Init(len, 0, 6, 2));
    for (int n = 1; n <= 120; ++n) {
      t.AddPoint(TrailPoint(n));
      t.Fade();
      EXPECT_EQ(t.segments, std::min(n - 1, len)) << n;
      const int first = std::max(0, len + 1 - n);  // the newest point's place
      for (int i = 0; i < std::min(n, len + 1); ++i) {
        const int k = first + i;
        const float x = static_cast<float>(10 * (n - i)), y = static_cast<float>(5 * (n - i));
        ASSERT_FLOAT_EQ(t.Point(k).x, x) << n << " point " << i;
        ASSERT_EQ(t.Point(k).age, i + 1) << n << " point " << i;
        ASSERT_EQ(t.Point(k).used, 1) << n << " point " << i;
        if (n == 1) continue;
        ASSERT_FLOAT_EQ(t.Vertex(2 * k).x, x + 1) << n << " point " << i;
        ASSERT_FLOAT_EQ(t.Vertex(2 * k).y, y - 1) << n << " point " << i;
        ASSERT_FLOAT_EQ(t.Vertex(2 * k + 1).x, x - 1) << n << " point " << i;
        ASSERT_FLOAT_EQ(t.Vertex(2 * k + 1).y, y + 1) << n << " point " << i;
        ASSERT_EQ(t.Vertex(2 * k).diffuse, greys[i]) << n << " point " << i;
        ASSERT_EQ(t.Vertex(2 * k + 1).diffuse, greys[i]) << n << " point " << i;
      }
    }
  }
}

// A field of sparks drifting with their trails, a second on: the whole
// screen, as it is drawn on every run.
TEST_F(SpriteFieldOnScreen, ASecondOfSparksAndTheirTrails) {
  EmitterDescription d = Spark(200);
  d.baseVelocity[0] = 1.0f;
  ASSERT_TRUE(CreateSpriteEmitter(1, d));
  ASSERT_TRUE(CreateSpriteCamera(1, Lens()));
  EnableSpriteTrails(8, 6, 2);
  StartSpriteEmitters();
  for (int i = 0; i < 60; ++i) UpdateEmitterField();
  EXPECT_GT(GetProjectedSpriteCount(), 50);
  RenderFrame(0, 1, 1);
  EXPECT_TRUE(testing_support::ScreenMatches("tests/effects/screen_digests.txt", "sparks"));
}

// Sparks with the trails the script switches on (256 points, fading from
// age 16 to 64), long enough that full trails slide through their buffers
// and their oldest points lie long faded: the whole screen, every run. The
// sparks turn from rising to falling one by one; they draw no random number
// after their start (none leaves the field or turns turbulent), since the
// wind's changes come at times of the clock.
TEST_F(SpriteFieldOnScreen, LongTrailsFullAndSlidingDrawAsEver) {
  EmitterDescription d = Spark(300);
  d.baseVelocity[0] = 0.4f;
  d.baseVelocity[1] = 0.2f;
  d.box[2] = 400;
  d.targetVy = -0.1f;
  d.damping = 0.02f;
  ASSERT_TRUE(CreateSpriteEmitter(1, d));
  ASSERT_TRUE(CreateSpriteCamera(1, Lens()));
  EnableSpriteTrails(256, 64, 16);
  StartSpriteEmitters();
  SetSpriteEmitterParam(1, 1, 0, 0, 0);
  for (int i = 0; i < 330; ++i) UpdateEmitterField();
  EXPECT_GT(GetSpriteTrailCount(), 100);
  RenderFrame(0, 1, 1);
  EXPECT_TRUE(testing_support::ScreenMatches("tests/effects/screen_digests.txt", "long_trails"));
}

}  // namespace
