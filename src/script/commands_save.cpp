// Commands of group 0x0103: resume points, writing, loading, copying and deleting slots, thumbnails, and printing what
// a slot holds. They are recognised and skipped by their length until they are built. The state the save commands keep
// lives here as well.
#include "script/commands_save.h"

#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"

int32_t g_ResumeMarkerId;
ThumbnailSize g_ThumbnailSize;

void ResetSaveCommands() {
  g_ResumeMarkerId = 0;
  g_ThumbnailSize = ThumbnailSize{160, 90};
}

namespace {

const OpcodeDef kSaveOps[] = {
    {0x01030002, "WriteSaveSlot", 1, nullptr},
    {0x01030102, "LoadSaveSlot", 1, nullptr},
    {0x01030F03, "LoadSaveSlotAndCall", 2, nullptr},
    {0x01030202, "SaveSlotExists", 1, nullptr},
    {0x01030301, "FindNewestSave", 0, nullptr},
    {0x01031503, "FindNewestSaveInRange", 2, nullptr},
    {0x01031303, "CopySaveSlot", 2, nullptr},
    {0x01031402, "DeleteSaveSlot", 1, nullptr},
    {0x01031702, "DeleteThumbnailFile", 1, nullptr},
    {0x01030D02, "SavePoint", 1, nullptr},
    {0x01031001, "WriteSystemData", 0, nullptr},
    {0x01030903, "SetThumbnailSize", 2, nullptr},
    {0x01031103, "WriteThumbnail", 2, nullptr},
    {0x01030405, "ShowThumbnailAt", 4, nullptr},
    {0x01031203, "ShowThumbnail", 2, nullptr},
    {0x01031204, "ShowThumbnailMode", 3, nullptr},
    {0x01030A02, "LoadSlotBank1", 1, nullptr},
    {0x01030505, "PrintSlotTitle", 4, nullptr},
    {0x01030606, "PrintSlotGameDate", 5, nullptr},
    {0x01030706, "PrintSlotFileDate", 5, nullptr},
    {0x01030806, "PrintSlotFileTime", 5, nullptr},
    {0x01030B06, "PrintSlotWeekday", 5, nullptr},
    {0x01030C06, "PrintSlotGameTime", 5, nullptr},
    {0x01030E08, "PrintSlotMessage", 7, nullptr},
    {0x01032002, "GetSlotInfo0", 1, nullptr},
    {0x01032102, "GetSlotInfo1", 1, nullptr},
    {0x01032202, "GetSlotInfo2", 1, nullptr},
    {0x01032302, "GetSlotInfo3", 1, nullptr},
    {0x01032402, "GetSlotInfo4", 1, nullptr},
    {0x01032502, "GetSlotInfo5", 1, nullptr},
    {0x01032602, "GetSlotInfo6", 1, nullptr},
    {0x01033002, "GetSlotFileYear", 1, nullptr},
    {0x01033102, "GetSlotFileMonth", 1, nullptr},
    {0x01033202, "GetSlotFileDay", 1, nullptr},
    {0x01033402, "GetSlotFileHour", 1, nullptr},
    {0x01033502, "GetSlotFileMinute", 1, nullptr},
    {0x01033602, "GetSlotFileSecond", 1, nullptr},
};

}  // namespace

int RegisterSaveCommands() { return RegisterOpcodeGroup("save", kSaveOps); }
