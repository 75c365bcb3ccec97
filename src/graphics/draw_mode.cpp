// The draw-mode word: blend pair, pixel shader, texture-stage set and
// samplers, applied through caches so that only changed groups reach the
// device. Unknown blend or stage values keep whatever was in force.
#include "graphics/draw_mode.h"

#include "graphics/display_state.h"
#include "platform/gl_device.h"
#include "platform/gl_programs.h"

namespace gpu = platform::gpu;

namespace {

bool IsShaderByte(uint32_t shader) {
  switch (shader) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x80:
    case 0x81: return true;
    default: return false;
  }
}

// Slot of g_PixelShaders for a shader byte, -1 for none.
int ShaderSlot(uint32_t shader) {
  switch (shader) {
    case 0x80: return 0;
    case 0x81: return 1;
    case 0x01:
    case 0x03: return 2;
    case 0x02: return 3;
    case 0x05: return 4;
    case 0x06: return 5;
    case 0x07: return 6;
    default: return -1;
  }
}

void SetBlendPair(uint32_t blend) {
  switch (blend) {
    case 0: gpu::SetBlend(gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha); break;
    case 1: gpu::SetBlend(gpu::kBlendZero, gpu::kBlendSrcColor); break;
    case 2: gpu::SetBlend(gpu::kBlendInvDestColor, gpu::kBlendOne); break;
    case 3: gpu::SetBlend(gpu::kBlendDestColor, gpu::kBlendOne); break;
    case 4: gpu::SetBlend(gpu::kBlendInvDestColor, gpu::kBlendInvSrcAlpha); break;
    case 5: gpu::SetBlend(gpu::kBlendOne, gpu::kBlendInvSrcColor); break;
    case 6: gpu::SetBlend(gpu::kBlendZero, gpu::kBlendInvSrcColor); break;
    case 7: gpu::SetBlend(gpu::kBlendOne, gpu::kBlendOne); break;
    case 8:
    case 17: gpu::SetBlend(gpu::kBlendOne, gpu::kBlendZero); break;
    default: break;  // the pair in force stays
  }
}

void ModulateStage(int stage) {
  gpu::SetStageColor(stage, gpu::kOpModulate, gpu::kArgDiffuse, gpu::kArgTexture);
  gpu::SetStageAlpha(stage, gpu::kOpModulate, gpu::kArgDiffuse, gpu::kArgTexture);
}

void DisableStage(int stage) {
  gpu::SetStageColorOp(stage, gpu::kOpDisable);
  gpu::SetStageAlphaOp(stage, gpu::kOpDisable);
}

// `oldCount` is the sampler count of the word in force before the change.
void SetStageSet(uint32_t set, uint32_t oldCount) {
  switch (set) {
    case 0x00000:
    case 0x20000:
      ModulateStage(0);
      if (oldCount > 1) DisableStage(1);
      break;
    case 0x10000:
      gpu::SetStageColor(0, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture);
      gpu::SetStageAlpha(0, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture);
      if (oldCount > 1) DisableStage(1);
      break;
    case 0x30000:
    case 0x60000:
      gpu::SetStageColor(0, gpu::kOpSelectArg1, gpu::kArgTexture, gpu::kArgTexture);
      gpu::SetStageAlpha(0, gpu::kOpSelectArg1, gpu::kArgDiffuse, gpu::kArgTexture);
      if (oldCount > 1) DisableStage(1);
      break;
    case 0x40000:
      ModulateStage(0);
      ModulateStage(1);
      if (oldCount > 2) DisableStage(2);
      break;
    case 0x50000:
      ModulateStage(0);
      ModulateStage(1);
      ModulateStage(2);
      break;
    default: break;  // the stages in force stay
  }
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
    gpu::SetBlend(gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha);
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
    if (IsShaderByte(oldShader)) {
      gpu::SetPixelShader(0);
      gpu::SetFvf(gpu::kFvfOneTexture);
    }
    int slot = ShaderSlot(shader);
    if (slot >= 0) {
      gpu::SetPixelShader(g_PixelShaders[slot]);
      if (shader == 0x80) gpu::SetFvf(gpu::kFvfTwoTextures);
      if (shader == 0x81) gpu::SetFvf(gpu::kFvfFourTextures);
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
  // Slot order of g_PixelShaders: lerp, alpha sum, premultiply, white fill,
  // grey, sepia, additive; the device numbers its programs differently.
  static const int kDeviceSlots[7] = {5, 6, 0, 1, 2, 3, 4};
  for (int slot = 0; slot < 7; ++slot) {
    g_PixelShaders[slot] = gpu::CreatePixelShader(kDeviceSlots[slot]);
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
