// Commands of groups 0x0402 (group motions, the colour flash, snow, rain, falling images and colour modes) and 0xF000
// (weather presets and sprite trails). They are recognised and skipped by their length until they are built.
#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

namespace {

const OpcodeDef kSceneEffectOps[] = {
    {0x04020005, "StartSceneEffect", 4, nullptr},
    {0x04020101, "StopSceneEffects", 0, nullptr},
    {0x04020204, "SetColorMode", 3, nullptr},
    {0x04020305, "StartFallingImages", 4, nullptr},
    {0x04020405, "StartRain", 4, nullptr},
    {0x04020406, "StartRainSteps", 5, nullptr},
    {0x04020408, "StartRainFull", 7, nullptr},
    {0x04020507, "StartGroupMotion", 6, nullptr},
};

const OpcodeDef kSceneEffectPresetOps[] = {
    {0xF0000101, "RainPreset", 0, nullptr},
    {0xF0000201, "FallingImagePreset", 0, nullptr},
    {0xF0000301, "EnableSpriteTrails", 0, nullptr},
    {0xF0000308, "StartFallingLeaves", 7, nullptr},
    {0xF0000408, "StartConfetti", 7, nullptr},
};

}  // namespace

int RegisterWeatherCommands() {
  return RegisterOpcodeGroup("scene effects", kSceneEffectOps) &&
         RegisterOpcodeGroup("scene effect presets", kSceneEffectPresetOps);
}
