// Commands of groups 0x0300 (text windows), 0x0301 (the player's name) and 0x8000 (message slots and the message
// instructions). They are recognised and skipped by their length until they are built. The text windows' shared setting
// lives here as well.
#include "script/commands_text_windows.h"

#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

int32_t g_DefaultGlyphFontSetting;

void ResetTextWindowCommands() { g_DefaultGlyphFontSetting = 0; }

namespace {

const OpcodeDef kTextWindowOps[] = {
    {0x0300000B, "CreateTextWindow", 10, nullptr},
    {0x03000102, "DestroyTextWindow", 1, nullptr},
    {0x03000202, "ClearTextWindow", 1, nullptr},
    {0x03000303, "PrintText", 2, nullptr},
    {0x03000403, "PrintNumber", 2, nullptr},
    {0x03000503, "SetTextWindowVisible", 2, nullptr},
    {0x03000604, "SetTextWindowCursor", 3, nullptr},
    {0x03000702, "TextWindowBackspace", 1, nullptr},
    {0x03000802, "IsMessageRead", 1, nullptr},
    {0x03000903, "RevealText", 2, nullptr},
    {0x03001003, "SetDefaultGlyphFont", 2, nullptr},
    {0x03001103, "SetTextWindowColor", 2, nullptr},
    {0x03001206, "SetTextWindowCornerColors", 5, nullptr},
    {0x03001303, "SetTextWindowFont", 2, nullptr},
    {0x03001403, "SetTextWindowFlags", 2, nullptr},
    {0x03001503, "SetTextWindowShadowColor", 2, nullptr},
    {0x03001606, "SetTextWindowShadowCorners", 5, nullptr},
    {0x03001704, "MoveTextWindowTo", 3, nullptr},
    {0x03001804, "EnableTextWindowRuby", 3, nullptr},
    {0x03001B02, "PrintPlayerName", 1, nullptr},
    {0x03001C04, "MoveTextWindowBy", 3, nullptr},
};

const OpcodeDef kPlayerNameOps[] = {
    {0x03010002, "SetDefaultPlayerName", 1, nullptr},
    {0x03010101, "ClearPlayerName", 0, nullptr},
    {0x03010202, "ShowNameDialog", 1, nullptr},
    {0x03010302, "SetPlayerNameFromWindow", 1, nullptr},
    {0x03010401, "IsPlayerNameDefault", 0, nullptr},
};

const OpcodeDef kMessageOps[] = {
    {0x80000104, "BindMessageSlot", 3, nullptr},
    {0x80000202, "MessageClickWait", 1, nullptr},
    {0x80000307, "Message", 6, nullptr},
    {0x80000406, "ContinueMessage", 5, nullptr},
};

}  // namespace

int RegisterTextWindowCommands() {
  return RegisterOpcodeGroup("text windows", kTextWindowOps) && RegisterOpcodeGroup("player name", kPlayerNameOps) &&
         RegisterOpcodeGroup("messages", kMessageOps);
}
