// Commands of groups 0x8002 (the message window and its parts), 0x8004 (append mode, clearing the pages) and 0x8006
// (faces). They are recognised and skipped by their length until they are built. The message window's state lives here
// as well.
#include "script/commands_message_window.h"

#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

uint32_t g_MessageFlags = 0;
int32_t g_MessageWindowButtonGroup;
int32_t g_MessageWindowHoverAreas[kMessageWindowHoverAreas];
int32_t g_NameWindowIds[kWindowSlots];
int32_t g_MessageWindowIds[kWindowSlots];

void ResetMessageWindowCommands() {
  g_MessageFlags = 0;
  g_MessageWindowButtonGroup = 0;
  for (int32_t& area : g_MessageWindowHoverAreas) area = 0;
  for (int i = 0; i < kWindowSlots; ++i) {
    g_NameWindowIds[i] = -1;
    g_MessageWindowIds[i] = -1;
  }
}

namespace {

const OpcodeDef kMessageWindowOps[] = {
    {0x80020002, "CreateWindowPart", 1, nullptr},
    {0x80020003, "CreateWindowPartForSlot", 2, nullptr},
    {0x80020C03, "CreateWindowPartWithoutAlpha", 2, nullptr},
    {0x80020602, "CreateWindowExtraA", 1, nullptr},
    {0x80020802, "CreateWindowExtraB", 1, nullptr},
    {0x80021303, "CreateReadMarkLayer", 2, nullptr},
    {0x80020701, "DeleteWindowExtraA", 0, nullptr},
    {0x80020901, "DeleteWindowExtraB", 0, nullptr},
    {0x80021401, "DeleteReadMarkLayers", 0, nullptr},
    {0x80020501, "DeleteMessageWindow", 0, nullptr},
    {0x80020101, "ShowMessageWindow", 0, nullptr},
    {0x80020201, "HideMessageWindow", 0, nullptr},
    {0x80020102, "ShowMessageWindowThenFadeOut", 1, nullptr},
    {0x80020A02, "HideMessageWindowFaded", 1, nullptr},
    {0x80021202, "HideMessageWindowFadedNoCut", 1, nullptr},
    {0x80020B02, "SetMessageWindowAlpha", 1, nullptr},
    {0x80020D01, "GetMessageWindowAlpha", 0, nullptr},
    {0x80020302, "SetClickMarkFile", 1, nullptr},
    {0x80020E02, "SetAutoClickMarkFile", 1, nullptr},
    {0x80020402, "SetMessageWindowButtonGroup", 1, nullptr},
};

const OpcodeDef kAppendModeOps[] = {
    {0x80040101, "AppendModeOn", 0, nullptr},
    {0x80040201, "AppendModeOff", 0, nullptr},
    {0x80040301, "ClearPages", 0, nullptr},
};

const OpcodeDef kFaceOps[] = {
    {0x80060104, "CreateFace", 3, nullptr},
    {0x80060504, "CreateFaceAutoRelease", 3, nullptr},
    {0x80060201, "ShowFaces", 0, nullptr},
    {0x80060301, "HideFaces", 0, nullptr},
    {0x80060401, "DeleteFaces", 0, nullptr},
};

}  // namespace

int RegisterMessageWindowCommands() {
  return RegisterOpcodeGroup("message window", kMessageWindowOps) &&
         RegisterOpcodeGroup("append mode", kAppendModeOps) && RegisterOpcodeGroup("faces", kFaceOps);
}
