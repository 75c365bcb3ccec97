// Draw-mode words against the device's state record, without drawing.
#include <gtest/gtest.h>

#include "graphics/display_layer.h"
#include "graphics/draw_mode.h"
#include "platform/gl_device.h"

namespace gpu = platform::gpu;

namespace {

// The state record works without a context; the layer only needs to see a
// device, so a stand-in pointer is enough here.
class DrawModeState : public ::testing::Test {
 protected:
  // The seven shader ids run from 100 to 106, distinct and nonzero, so a test can tell which slot
  // was chosen and tell each of them from 0, which stands for no shader. The reset comes last and
  // gives each test the same starting record and draw-mode cache.
  void SetUp() override {
    g_D3DDevice = reinterpret_cast<platform::gpu::GlDevice*>(&stand_in_);
    for (int i = 0; i < 7; ++i) g_PixelShaders[i] = 100 + i;
    SetDrawMode(kDrawModeReset);
  }
  void TearDown() override { g_D3DDevice = nullptr; }
  // Tests read this counter before and after a call; an equal value means the call issued no
  // device change.
  uint64_t Changes() const { return gpu::State().changes; }
  int stand_in_ = 0;
};

TEST_F(DrawModeState, WordsThatChangeNothingIssueNoDeviceCall) {
  struct Case {
    uint32_t before, after;
  } cases[] = {
      {0, 0},                    // reset leaves word 0 in force
      {0x13010000, 0x13010000},  // cached word
      {0x13010000, 0x03010000},  // kind nibble only
      {0x13010000, 0x23010000},
      {0x60508, 0xF0060508},
  };
  for (const Case& c : cases) {
    // The reset keeps the word of the previous case from deciding what this one has to change.
    SetDrawMode(kDrawModeReset);
    SetDrawMode(c.before);
    uint64_t changes = Changes();
    SetDrawMode(c.after);
    EXPECT_EQ(Changes(), changes) << std::hex << c.before << " -> " << c.after;
    // The cache must take the new word even though no device state changed.
    EXPECT_EQ(g_DrawModeCache, c.after);
  }
}

TEST_F(DrawModeState, UnknownBlendBytesKeepThePairInForce) {
  const uint32_t unknown[] = {9, 10, 12, 16, 18, 0x7F, 0xFF};
  for (uint32_t b : unknown) {
    SetDrawMode(kDrawModeReset);
    // This pair differs from the SRCALPHA / INVSRCALPHA that word 0 selects, so falling back to a
    // default would show up as well as picking a wrong pair.
    SetDrawMode(5);  // ONE / INVSRCCOLOR
    SetDrawMode(b);
    EXPECT_EQ(gpu::State().srcBlend, gpu::kBlendOne) << b;
    EXPECT_EQ(gpu::State().destBlend, gpu::kBlendInvSrcColor) << b;
  }
}

TEST_F(DrawModeState, BlendTable) {
  struct Case {
    uint32_t word;
    uint8_t src, dest;
  } cases[] = {
      {0, gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha},
      {1, gpu::kBlendZero, gpu::kBlendSrcColor},
      {2, gpu::kBlendInvDestColor, gpu::kBlendOne},
      {3, gpu::kBlendDestColor, gpu::kBlendOne},
      {4, gpu::kBlendInvDestColor, gpu::kBlendInvSrcAlpha},
      {5, gpu::kBlendOne, gpu::kBlendInvSrcColor},
      {6, gpu::kBlendZero, gpu::kBlendInvSrcColor},
      {7, gpu::kBlendOne, gpu::kBlendOne},
      {8, gpu::kBlendOne, gpu::kBlendZero},
      {17, gpu::kBlendOne, gpu::kBlendZero},
  };
  for (const Case& c : cases) {
    SetDrawMode(kDrawModeReset);
    // Puts another pair in force first, so the tested word has to set its own: word 0 follows ONE
    // / ONE from 7, and the others follow word 0.
    SetDrawMode(c.word == 0 ? 7 : 0);
    SetDrawMode(c.word);
    EXPECT_EQ(gpu::State().srcBlend, c.src) << c.word;
    EXPECT_EQ(gpu::State().destBlend, c.dest) << c.word;
  }
}

TEST_F(DrawModeState, CrossFadeBackToPlainWord) {
  // The word combines several fields: the low byte 0x11 is blend 17 (ONE / ZERO), 0x8000 picks
  // shader slot 0 with two textures, and the digit 1 at 0x100000 asks for one sampler stage more
  // than the first, hence the count of 2.
  SetDrawMode(0x148011);
  EXPECT_EQ(gpu::State().pixelShader, g_PixelShaders[0]);
  EXPECT_EQ(gpu::State().fvf, gpu::kFvfTwoTextures);
  EXPECT_EQ(gpu::State().stage[1].colorOp, gpu::kOpModulate);
  EXPECT_EQ(g_SamplerCountCache, 2u);
  // Word 0 has to undo each of these: shader, vertex format, blend pair, second stage and second
  // sampler.
  SetDrawMode(0);
  const gpu::DeviceState& s = gpu::State();
  EXPECT_EQ(s.pixelShader, 0u);
  EXPECT_EQ(s.fvf, gpu::kFvfOneTexture);
  EXPECT_EQ(s.srcBlend, gpu::kBlendSrcAlpha);
  EXPECT_EQ(s.destBlend, gpu::kBlendInvSrcAlpha);
  EXPECT_EQ(s.stage[1].colorOp, gpu::kOpDisable);
  EXPECT_EQ(s.stage[1].alphaOp, gpu::kOpDisable);
  EXPECT_EQ(g_SamplerCountCache, 1u);
  EXPECT_EQ(s.sampler[0].magFilter, gpu::kFilterLinear);
  EXPECT_EQ(s.sampler[1].magFilter, gpu::kFilterNone);  // the stage past the count
}

TEST_F(DrawModeState, StageDisableTestsReadTheOldSamplerCount) {
  // From one sampler stage, set 0x40000 leaves stage 2 as the reset made it.
  SetDrawMode(0x148011);
  // The count in force before this word was one, so stage 2 was not looked at and keeps the
  // modulate left by the reset.
  EXPECT_EQ(gpu::State().stage[2].colorOp, gpu::kOpModulate);
  // From four stages it disables stage 2.
  SetDrawMode(kDrawModeReset);
  // The digit 3 at 0x100000 gives four sampler stages, so the next word, which asks for two, finds
  // a higher old count. The same word thus leaves a different stage 2 depending on what came
  // before it.
  SetDrawMode(0x358100);
  SetDrawMode(0x148011);
  EXPECT_EQ(gpu::State().stage[2].colorOp, gpu::kOpDisable);
  EXPECT_EQ(gpu::State().stage[1].colorOp, gpu::kOpModulate);
}

TEST_F(DrawModeState, UnknownStageSetKeepsTheStages) {
  SetDrawMode(0x13010000);  // vertex colour only
  SetDrawMode(0x13070000);  // unknown set: stays vertex colour
  EXPECT_EQ(gpu::State().stage[0].colorOp, gpu::kOpSelectArg1);
  EXPECT_EQ(gpu::State().stage[0].colorArg1, gpu::kArgDiffuse);
  // A known set after the unknown one does change the stage: colour now comes from the texture and
  // alpha from the vertex.
  SetDrawMode(0x30000);
  EXPECT_EQ(gpu::State().stage[0].colorArg1, gpu::kArgTexture);
  EXPECT_EQ(gpu::State().stage[0].alphaArg1, gpu::kArgDiffuse);
}

TEST_F(DrawModeState, SamplerFlagsAndCounts) {
  SetDrawMode(0x07000000);  // point both ways, wrap
  // This is a reference to the live record, so the checks further down see the effect of later
  // calls.
  const gpu::DeviceState& s = gpu::State();
  EXPECT_EQ(s.sampler[0].magFilter, gpu::kFilterPoint);
  EXPECT_EQ(s.sampler[0].minFilter, gpu::kFilterPoint);
  EXPECT_EQ(s.sampler[0].addressU, gpu::kAddressWrap);
  // Same flags, more stages: only the new stages get them.
  SetSamplerStages(0x07000000, 3);
  // A count of 3 covers samplers 0 to 2; sampler 3 is past it and keeps no filter.
  EXPECT_EQ(s.sampler[2].magFilter, gpu::kFilterPoint);
  EXPECT_EQ(s.sampler[3].magFilter, gpu::kFilterNone);
  uint64_t changes = Changes();
  SetSamplerStages(0x07000000, 3);
  EXPECT_EQ(Changes(), changes);
  // Changed flags must reach a stage that was already in use: magnification stays point, while
  // minification returns to linear and addressing to clamp.
  SetSamplerStages(0x01000000, 1);
  EXPECT_EQ(s.sampler[0].magFilter, gpu::kFilterPoint);
  EXPECT_EQ(s.sampler[0].minFilter, gpu::kFilterLinear);
  EXPECT_EQ(s.sampler[0].addressU, gpu::kAddressClamp);
  // The most stages a word asks, sixteen: every one gets the flags and the
  // texture bound stays bound.
  int stand_in_texture = 0;
  auto* bound = reinterpret_cast<gpu::Texture*>(&stand_in_texture);
  gpu::SetTexture(0, bound);
  // The digit F gives 15 + 1 = 16 stages, so index 15 is the last one.
  SetDrawMode(0x07F00000);
  EXPECT_EQ(s.sampler[15].magFilter, gpu::kFilterPoint);
  EXPECT_EQ(s.texture[0], bound);
  // The state record outlives this test, so it must not keep the address of a local variable.
  gpu::SetTexture(0, nullptr);
}

TEST_F(DrawModeState, ShaderWordsPickTheirSlots) {
  struct Case {
    uint32_t word;
    int slot;
    uint32_t fvf;
  } cases[] = {
      {0x100, 2, 0x1C4}, {0x300, 2, 0x1C4},  {0x200, 3, 0x1C4},  {0x500, 4, 0x1C4},  {0x600, 5, 0x1C4},
      {0x700, 6, 0x1C4}, {0x8000, 0, 0x2C4}, {0x8100, 1, 0x4C4}, {0x400, -1, 0x1C4},
  };
  // A slot indexes the ids from SetUp, so slot 4 expects 104; slot -1 marks a word without a
  // shader and expects 0.
  for (const Case& c : cases) {
    SetDrawMode(kDrawModeReset);
    SetDrawMode(c.word);
    EXPECT_EQ(gpu::State().pixelShader, c.slot < 0 ? 0u : g_PixelShaders[c.slot]) << std::hex << c.word;
    EXPECT_EQ(gpu::State().fvf, c.fvf) << std::hex << c.word;
  }
}

TEST_F(DrawModeState, BindTextureSkipsTheBoundTexture) {
  // This address is only stored and compared; the test relies on BindTexture not reading through
  // it.
  auto* a = reinterpret_cast<DisplayTexture*>(0x1000);
  BindTexture(a);
  EXPECT_EQ(gpu::State().texture[0], a);
  uint64_t changes = Changes();
  BindTexture(a);
  EXPECT_EQ(Changes(), changes);
  // Unbinding has to clear both the device record and g_BoundTexture, since a stale cached pointer
  // would make a later bind of the same texture look redundant.
  BindTexture(nullptr);
  EXPECT_EQ(gpu::State().texture[0], nullptr);
  EXPECT_EQ(g_BoundTexture, nullptr);
}

}  // namespace
