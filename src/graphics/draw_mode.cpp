// The draw-mode word: blend pair, pixel shader, texture-stage set and
// samplers, applied through caches so that only changed groups reach the
// device. Unknown blend or stage values keep whatever was in force.
#include "graphics/draw_mode.h"

#include <iterator>

#include "graphics/display_state.h"
#include "platform/gl_device.h"
#include "platform/gl_programs.h"

namespace gpu = platform::gpu;

namespace {

// Blend factors of each blend byte of the word; a byte without a pair (the
// gaps and anything past the table) keeps the pair in force.
struct BlendPair {
  uint8_t source, destination;
};
constexpr BlendPair kKeepPair{0, 0};
constexpr BlendPair kOverPair{gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha};
constexpr BlendPair kCopyPair{gpu::kBlendOne, gpu::kBlendZero};
constexpr BlendPair kBlendPairs[] = {
    kOverPair,                                          // 0 over
    {gpu::kBlendZero, gpu::kBlendSrcColor},             // 1 multiply
    {gpu::kBlendInvDestColor, gpu::kBlendOne},          // 2 screen
    {gpu::kBlendDestColor, gpu::kBlendOne},             // 3 dodge
    {gpu::kBlendInvDestColor, gpu::kBlendInvSrcAlpha},  // 4 inversion
    {gpu::kBlendOne, gpu::kBlendInvSrcColor},           // 5 add
    {gpu::kBlendZero, gpu::kBlendInvSrcColor},          // 6 subtract
    {gpu::kBlendOne, gpu::kBlendOne},                   // 7 add
    kCopyPair,                                          // 8 copy
    kKeepPair,
    kKeepPair,
    kKeepPair,
    kKeepPair,
    kKeepPair,
    kKeepPair,
    kKeepPair,
    kKeepPair,
    kCopyPair,  // 17 copy
};

void SetBlendPair(uint32_t blend) {
  if (blend >= std::size(kBlendPairs)) return;
  const BlendPair& pair = kBlendPairs[blend];
  if (pair.source != kKeepPair.source) gpu::SetBlend(pair.source, pair.destination);
}

// The shader bytes of the word: the slot of g_PixelShaders each selects and
// the vertex layout it needs (0: the layout in force stays). Any other byte
// draws without a shader.
struct ShaderRow {
  uint8_t byte;
  uint8_t slot;
  uint32_t layout;
};
constexpr ShaderRow kShaderRows[] = {
    {0x80, 0, gpu::kFvfTwoTextures},   // lerp
    {0x81, 1, gpu::kFvfFourTextures},  // alpha sum
    {0x01, 2, 0},                      // premultiply
    {0x03, 2, 0},                      // premultiply
    {0x02, 3, 0},                      // white fill
    {0x05, 4, 0},                      // grey
    {0x06, 5, 0},                      // sepia
    {0x07, 6, 0},                      // additive
};
// The device's program of each slot: it numbers them differently.
constexpr int kDevicePrograms[] = {5, 6, 0, 1, 2, 3, 4};
static_assert(std::size(kDevicePrograms) == std::size(g_PixelShaders));

const ShaderRow* FindShader(uint32_t byte) {
  for (const ShaderRow& row : kShaderRows) {
    if (row.byte == byte) return &row;
  }
  return nullptr;
}

void ModulateStage(int stage) {
  gpu::SetStageColor(stage, gpu::kOpModulate, gpu::kArgDiffuse, gpu::kArgTexture);
  gpu::SetStageAlpha(stage, gpu::kOpModulate, gpu::kArgDiffuse, gpu::kArgTexture);
}

void DisableStage(int stage) {
  gpu::SetStageColorOp(stage, gpu::kOpDisable);
  gpu::SetStageAlphaOp(stage, gpu::kOpDisable);
}

// The texture-stage sets by bits 16-19 of the word: what stage 0 does, how
// many stages are set, and whether the stage after them is switched off
// when the word before used more samplers. Other values keep the stages.
enum class FirstStage : uint8_t { kModulate, kDiffuse, kTextureColour };
struct StageSet {
  FirstStage first;
  uint8_t stages;
  bool disablesNext;
};
constexpr StageSet kStageSets[] = {
    {FirstStage::kModulate, 1, true},       // 0x00000
    {FirstStage::kDiffuse, 1, true},        // 0x10000
    {FirstStage::kModulate, 1, true},       // 0x20000
    {FirstStage::kTextureColour, 1, true},  // 0x30000
    {FirstStage::kModulate, 2, true},       // 0x40000
    {FirstStage::kModulate, 3, false},      // 0x50000
    {FirstStage::kTextureColour, 1, true},  // 0x60000
};

// `oldCount` is the sampler count of the word in force before the change.
void SetStageSet(uint32_t set, uint32_t oldCount) {
  const uint32_t index = set >> 16;
  if (index >= std::size(kStageSets)) return;
  const StageSet& s = kStageSets[index];
  switch (s.first) {
    case FirstStage::kModulate: ModulateStage(0); break;
    case FirstStage::kDiffuse:
      gpu::SetStageColor(0, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture);
      gpu::SetStageAlpha(0, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture);
      break;
    case FirstStage::kTextureColour:
      gpu::SetStageColor(0, gpu::kOpSelectArg1, gpu::kArgTexture, gpu::kArgTexture);
      gpu::SetStageAlpha(0, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture);
      break;
  }
  for (int stage = 1; stage < s.stages; ++stage) ModulateStage(stage);
  if (s.disablesNext && oldCount > s.stages) DisableStage(s.stages);
}

void SetSamplerFlagStates(uint32_t stage, uint32_t flags) {
  gpu::SetSamplerFilter(static_cast<int>(stage), (flags & 0x01000000u) ? gpu::kFilterPoint : gpu::kFilterLinear,
                        (flags & 0x02000000u) ? gpu::kFilterPoint : gpu::kFilterLinear);
  uint8_t address = (flags & 0x04000000u) ? gpu::kAddressWrap : gpu::kAddressClamp;
  gpu::SetSamplerAddress(static_cast<int>(stage), address, address);
}

void ClearSamplerFilter(uint32_t stage) {
  gpu::SetSamplerFilter(static_cast<int>(stage), gpu::kFilterNone, gpu::kFilterNone);
}

}  // namespace

void SetSamplerStages(uint32_t flags, uint32_t count) {
  if (!g_D3DDevice) return;
  if (flags == 0xFFFFFFFFu) {
    gpu::SetSamplerFilter(0, gpu::kFilterLinear, gpu::kFilterLinear);
    gpu::SetSamplerAddress(0, gpu::kAddressClamp, gpu::kAddressClamp);
    g_SamplerFlagsCache = 0;
    g_SamplerCountCache = 1;
    return;
  }
  if (flags == g_SamplerFlagsCache) {
    if (count == g_SamplerCountCache) return;
    if (count > g_SamplerCountCache) {
      for (uint32_t stage = g_SamplerCountCache; stage < count; ++stage) SetSamplerFlagStates(stage, flags);
    }
    ClearSamplerFilter(count);
    g_SamplerCountCache = count;
    return;
  }
  for (uint32_t stage = 0; stage < count; ++stage) SetSamplerFlagStates(stage, flags);
  ClearSamplerFilter(count);
  g_SamplerFlagsCache = flags;
  g_SamplerCountCache = count;
}

void SetDrawMode(DrawMode word) {
  if (!g_D3DDevice) return;
  if (word == kDrawModeReset) {
    gpu::SetAntialiasedLines(g_AntialiasedLines != 0);
    gpu::SetBlendEnable(true);
    gpu::SetBlend(kOverPair.source, kOverPair.destination);
    ModulateStage(0);
    gpu::SetStageColor(1, gpu::kOpDisable, gpu::kArgDiffuse, gpu::kArgTexture);
    gpu::SetStageAlpha(1, gpu::kOpDisable, gpu::kArgDiffuse, gpu::kArgTexture);
    ModulateStage(2);
    ModulateStage(3);
    SetSamplerStages(0xFFFFFFFFu, 1);
    gpu::SetPixelShader(0);
    gpu::SetFvf(gpu::kFvfOneTexture);
    g_DrawModeCache = 0;
    return;
  }
  const uint32_t old = g_DrawModeCache;
  if (word == old) return;
  const uint32_t shader = (word >> 8) & 0xFF, oldShader = (old >> 8) & 0xFF;
  if (shader != oldShader) {
    if (FindShader(oldShader)) {
      gpu::SetPixelShader(0);
      gpu::SetFvf(gpu::kFvfOneTexture);
    }
    if (const ShaderRow* row = FindShader(shader)) {
      gpu::SetPixelShader(g_PixelShaders[row->slot]);
      if (row->layout != 0) gpu::SetFvf(row->layout);
    }
  }
  const uint32_t blend = word & 0xFF;
  if (blend != (old & 0xFF)) SetBlendPair(blend);
  const uint32_t set = word & 0xF0000;
  if (set != (old & 0xF0000)) SetStageSet(set, ((old >> 20) & 0xF) + 1);
  if ((word & 0x0FF00000u) != (old & 0x0FF00000u)) SetSamplerStages(word & 0x0F000000u, ((word >> 20) & 0xF) + 1);
  g_DrawModeCache = word;
}

void BindTexture(DisplayTexture* texture) {
  if (!g_D3DDevice || texture == g_BoundTexture) return;
  if (texture && g_BoundTexture) gpu::SetTexture(0, nullptr);
  gpu::SetTexture(0, texture);
  g_BoundTexture = texture;
}

bool CreatePixelShaders() {
  if (!g_D3DDevice) return false;
  for (size_t slot = 0; slot < std::size(kDevicePrograms); ++slot) {
    g_PixelShaders[slot] = gpu::CreatePixelShader(kDevicePrograms[slot]);
    if (!g_PixelShaders[slot]) return false;
  }
  return true;
}

void ReleasePixelShaders() {
  if (g_D3DDevice) SetDrawMode(kDrawModeReset);
  for (uint32_t& shader : g_PixelShaders) {
    if (shader) gpu::ReleasePixelShader(shader);
    shader = 0;
  }
}
