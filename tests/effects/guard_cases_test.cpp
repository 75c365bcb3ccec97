// Values a save can bring into the sprite field that no script could set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "app/app_state.h"
#include "base/shared_routines.h"
#include "effects/effects_state.h"
#include "effects/sprite_field.h"
#include "graphics/graphic_object.h"
#include "support/layer_fixtures.h"

namespace {

class FieldGuardCases : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    ResetEngineState();
    LayerSceneTest::SetUp();
    EngineSeedRand(5);
    WriteImage("spark.epa", 16, 16, 0xFFFFFFFF);
  }
  void TearDown() override {
    ResetEffectsState();
    LayerSceneTest::TearDown();
  }
};

// A camera record's floats are read as they are stored: an infinite
// intensity times a hard far fade at the sprite's depth is NaN, which passes
// every "nothing to show" test; the sprite must come out clear.
TEST_F(FieldGuardCases, AnInfiniteIntensityAtAHardFadeGivesAClearSprite) {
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

}  // namespace
