// Commands of groups 0x0105 (the mouse cursor), 0x0106 (pop-up and slide-in menus) and 0x0107 (hover areas). They are
// recognised and skipped by their length until they are built.
#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

namespace {

const OpcodeDef kMouseCursorOps[] = {
    {0x01050001, "CreateMouseCursor", 0, nullptr},
    {0x01050102, "SkipCursorWord", 1, nullptr},
    {0x01050202, "SetCursorIdleFrames", 1, nullptr},
    {0x01050301, "GetCursorIdleFrames", 0, nullptr},
    {0x01050402, "SetCursorGlideSpeed", 1, nullptr},
    {0x01050504, "SetCursorWaitIcon", 3, nullptr},
    {0x01051102, "SetSystemCursor", 1, nullptr},
};

const OpcodeDef kPopupMenuOps[] = {
    {0x01060002, "ResetPopupMenu", 1, nullptr},
    {0x01060107, "SetPopupMenuBackground", 6, nullptr},
    {0x0106020B, "AddPopupCommandItem", 10, nullptr},
    {0x0106030C, "AddPopupToggleItem", 11, nullptr},
    {0x0106040A, "AddPopupSubMenuItem", 9, nullptr},
    {0x01060502, "OpenPopupMenu", 1, nullptr},
    {0x01060602, "ClosePopupMenu", 1, nullptr},
    {0x01060703, "SuspendPopupMenu", 2, nullptr},
    {0x01060804, "SetPopupItemEnabled", 3, nullptr},
};

const OpcodeDef kHoverAreaOps[] = {
    {0x01070008, "SetHoverArea", 7, nullptr},
    {0x01070102, "DeleteHoverArea", 1, nullptr},
    {0x01070204, "MoveHoverArea", 3, nullptr},
};

}  // namespace

int RegisterMenuCommands() {
  return RegisterOpcodeGroup("mouse cursor", kMouseCursorOps) && RegisterOpcodeGroup("pop-up menus", kPopupMenuOps) &&
         RegisterOpcodeGroup("hover areas", kHoverAreaOps);
}
