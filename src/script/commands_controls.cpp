// Commands of groups 0x0101 (the choice menu), 0x0102 (button groups) and 0x0104 (scroll bars). They are recognised and
// skipped by their length until they are built.
#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

namespace {

const OpcodeDef kChoiceOps[] = {
    {0x01010005, "SetChoiceLook", 4, nullptr},
    {0x01010006, "SetChoiceLookWithHover", 5, nullptr},
    {0x01010009, "SetChoiceLookFull", 8, nullptr},
    {0x01010505, "SetChosenChoiceLook", 4, nullptr},
    {0x01010606, "SetChosenChoiceLookWithHover", 5, nullptr},
    {0x01010709, "SetChosenChoiceLookFull", 8, nullptr},
    {0x01010101, "NewChoiceMenu", 0, nullptr},
    {0x01010203, "AddChoice", 2, nullptr},
    {0x01010804, "AddChoiceWithBranchFlag", 3, nullptr},
    {0x01010301, "ShowChoices", 0, nullptr},
    {0x01010401, "DeleteChoiceMenu", 0, nullptr},
};

const OpcodeDef kButtonGroupOps[] = {
    {0x01020002, "ResetButtonGroup", 1, nullptr},
    {0x01020603, "ResetButtonGroupWithMask", 2, nullptr},
    {0x01020109, "AddButton", 8, nullptr},
    {0x0102010A, "AddButtonWithValue", 9, nullptr},
    {0x01020D0B, "AddToggleButton", 10, nullptr},
    {0x01020705, "AddButtonWithoutRect", 4, nullptr},
    {0x01020706, "AddValueButtonWithoutRect", 5, nullptr},
    {0x01020203, "ShowButtonGroup", 2, nullptr},
    {0x01020402, "HideButtonGroup", 1, nullptr},
    {0x01020304, "SetButtonLook", 3, nullptr},
    {0x01020502, "IsButtonGroupActive", 1, nullptr},
    {0x01020802, "ButtonGroupExists", 1, nullptr},
    {0x01020903, "RemoveButton", 2, nullptr},
    {0x01020A05, "MoveButtonTo", 4, nullptr},
    {0x01020E05, "MoveButtonBy", 4, nullptr},
    {0x01020B04, "SetButtonAlpha", 3, nullptr},
    {0x01020C03, "GlideCursorToButton", 2, nullptr},
    {0x01020F05, "AttachButtonPicture", 4, nullptr},
    {0x01021006, "SetButtonGroupClipRect", 5, nullptr},
};

const OpcodeDef kScrollBarOps[] = {
    {0x01040002, "DeleteScrollBar", 1, nullptr},
    {0x01040107, "CreateScrollBar", 6, nullptr},
    {0x01040118, "CreateScrollBarFull", 23, nullptr},
    {0x01040204, "AddScrollBarEntry", 3, nullptr},
    {0x0104020A, "AddScrollBarEntryAt", 9, nullptr},
    {0x01040302, "ShowScrollBar", 1, nullptr},
    {0x01040402, "HideScrollBar", 1, nullptr},
    {0x01040503, "SetScrollBarValue", 2, nullptr},
    {0x01040602, "IsScrollBarShown", 1, nullptr},
    {0x01040704, "MoveScrollBarBy", 3, nullptr},
    {0x01040805, "SetScrollBarClipRect", 4, nullptr},
};

}  // namespace

int RegisterControlCommands() {
  return RegisterOpcodeGroup("choices", kChoiceOps) && RegisterOpcodeGroup("button groups", kButtonGroupOps) &&
         RegisterOpcodeGroup("scroll bars", kScrollBarOps);
}
