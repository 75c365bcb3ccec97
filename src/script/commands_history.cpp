// Commands of groups 0x8003 (the menu context and the history screen) and 0xF002 (history layout, entry buttons and the
// jump back to an entry). They are recognised and skipped by their length until they are built.
#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

namespace {

const OpcodeDef kHistoryOps[] = {
    {0x80030005, "SetBacklogScreen", 4, nullptr},
    {0x80030006, "SetBacklogScreenWithFrame", 5, nullptr},
    {0x80030007, "SetBacklogScreenWithFrames", 6, nullptr},
    {0x80030101, "EnterMenuContext", 0, nullptr},
    {0x80030201, "BacklogLineBack", 0, nullptr},
    {0x80030301, "BacklogLineForward", 0, nullptr},
    {0x80030401, "ReplayBacklogVoice", 0, nullptr},
    {0x80030501, "LeaveMenuContext", 0, nullptr},
    {0x80030801, "LeaveMenuContextAlias", 0, nullptr},
    {0x80030602, "CreateBacklogLayer", 1, nullptr},
    {0x80030701, "DeleteBacklogLayers", 0, nullptr},
    {0x80030901, "IsInMenuContext", 0, nullptr},
    {0x80030A01, "InitBacklog", 0, nullptr},
    {0x80030B14, "SetBacklogLayoutShort", 19, nullptr},
    {0x80030B15, "SetBacklogLayout", 20, nullptr},
    {0x80030C05, "SetBacklogFrameImage", 4, nullptr},
    {0x80030D07, "SetBacklogEntryLayout", 6, nullptr},
    {0x80030E02, "SetBacklogLayoutTail", 1, nullptr},
};

const OpcodeDef kHistoryLayoutOps[] = {
    {0xF002000F, "SetBacklogLayoutHead", 14, nullptr},
    {0xF0020101, "ClearBacklogButtons", 0, nullptr},
    {0xF0020209, "AddBacklogButton", 8, nullptr},
    {0xF0020302, "JumpBackToEntry", 1, nullptr},
    {0xF0020401, "ReplaySelectedBacklogVoice", 0, nullptr},
    {0xF0020505, "SetBacklogClipRect", 4, nullptr},
};

}  // namespace

int RegisterHistoryCommands() {
  return RegisterOpcodeGroup("history", kHistoryOps) && RegisterOpcodeGroup("history layout", kHistoryLayoutOps);
}
