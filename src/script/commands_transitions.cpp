// Commands of groups 0x8001 (backgrounds, characters and screen transitions), 0x8005 (frame bars) and 0xFF01 (a second
// form of the plain transition). They are recognised and skipped by their length until they are built.
#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

namespace {

const OpcodeDef kTransitionOps[] = {
    {0x80010004, "Transition", 3, nullptr},
    {0x80010B04, "TransitionAlias", 3, nullptr},
    {0x80010102, "ShowBackground", 1, nullptr},
    {0x80010104, "ShowBackgroundWithId", 3, nullptr},
    {0x80010204, "ShowCharacter", 3, nullptr},
    {0x80010304, "MoveCharacters", 3, nullptr},
    {0x80010404, "FadeFromColor", 3, nullptr},
    {0x80010504, "FadeToColor", 3, nullptr},
    {0x80010604, "RuleTransition", 3, nullptr},
    {0x80010C04, "RuleTransitionAlias", 3, nullptr},
    {0x80010705, "ShowCharacterAtPivot", 4, nullptr},
    {0x80010804, "StarWipe", 3, nullptr},
    {0x80010906, "ScreenEffect", 5, nullptr},
    {0x80010A04, "StarWipeAlt", 3, nullptr},
    {0x80010D04, "PluginTransition", 3, nullptr},
};

const OpcodeDef kFrameBarOps[] = {
    {0x80050005, "SetUpFrameBars", 4, nullptr},
    {0x80050102, "SetFrameBarsMode", 1, nullptr},
    {0x80050202, "ShowFrameBars", 1, nullptr},
    {0x80050302, "HideFrameBars", 1, nullptr},
};

const OpcodeDef kTransitionAliasOps[] = {
    {0xFF010004, "TransitionAlias2", 3, nullptr},
};

}  // namespace

int RegisterTransitionCommands() {
  return RegisterOpcodeGroup("transitions", kTransitionOps) && RegisterOpcodeGroup("frame bars", kFrameBarOps) &&
         RegisterOpcodeGroup("transition alias", kTransitionAliasOps);
}
