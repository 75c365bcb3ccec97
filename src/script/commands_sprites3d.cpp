// Commands of group 0x0403: the 3-D sprite field's scene, emitters and cameras. They are recognised and skipped by
// their length until they are built.
#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

namespace {

const OpcodeDef kSpriteFieldOps[] = {
    {0x0403000A, "SetSpriteScene", 9, nullptr},
    {0x0403010E, "CreateSpriteEmitter", 13, nullptr},
    {0x04030210, "CreateSpriteCamera", 15, nullptr},
    {0x04030302, "StartSpriteEmitters", 1, nullptr},
    {0x04030401, "FreeEmitterField", 0, nullptr},
    {0x04030502, "AdvanceSpriteEmitters", 1, nullptr},
    {0x04030606, "SetSpriteEmitterParam", 5, nullptr},
    {0x04031005, "MoveSpriteCameraTo", 4, nullptr},
    {0x04031105, "MoveSpriteCameraBy", 4, nullptr},
    {0x04031205, "RotateSpriteCameraTo", 4, nullptr},
    {0x04031305, "RotateSpriteCameraBy", 4, nullptr},
    {0x04031403, "SetSpriteCameraIntensity", 2, nullptr},
    {0x04031505, "ChangeSpriteCameraIntensity", 4, nullptr},
    {0x04031604, "SetSpriteCameraFixedDepth", 3, nullptr},
};

}  // namespace

int RegisterSprite3dCommands() { return RegisterOpcodeGroup("sprite field", kSpriteFieldOps); }
