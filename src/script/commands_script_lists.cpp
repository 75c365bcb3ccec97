// Commands of groups 0x0600 and 0x0601: the pair list of script keys to file
// numbers, layers made by key, and the named list.
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "script/commands_flow.h"
#include "script/commands_layers.h"
#include "script/group_motions.h"
#include "script/opcode_groups.h"
#include "script/script_lists.h"
#include "system_data/system_data.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

namespace {

// Maps a key to a file number; the register tells whether it was stored.
bool Op_AddKeyFile(ScriptInstruction& in) {
  const int32_t file = in.args.RawInt();
  int32_t key;
  if (!in.args.Int(key)) return false;
  g_ScriptRegister = AddKeyValue(key, file);
  return true;
}

// Makes a layer from the file stored under the key, at the level's
// priorities, as the layer command does; the register gets its id (0 when it
// could not be made). A key without a file does nothing.
bool Op_CreateLayerByKey(ScriptInstruction& in) {
  int32_t id, key, position;
  if (!in.args.Int(id) || !in.args.Int(key) || !in.args.Int(position)) return false;
  const int32_t file = FindKeyValue(key);
  if (file == 0) return true;
  const char* name = GetFileNameEntry(file);
  GraphicObject* layer = name != nullptr ? CreateNamedObjectPtr(name, position, static_cast<uint32_t>(id),
                                                                g_ContextLevel * kLevelPriorityStep)
                                         : nullptr;
  if (layer == nullptr) {
    g_ScriptRegister = 0;
    return true;
  }
  if (g_ContextLevel == 0 && (*in.pendingFx & kPendingPersistentMotion) != 0 && g_PersistentGroupMotion != nullptr) {
    ApplyKindGroupMotion(layer);
  }
  MarkFileSeen(file);
  ReplacePendingLayers(layer);
  g_ScriptRegister = static_cast<int32_t>(layer->id);
  return true;
}

bool Op_ClearNamedList(ScriptInstruction&) {
  RemoveNamedRecord(nullptr);
  return true;
}

// A name from the text data with two or four values taken as they stand. A
// text offset that names no text stores nothing.
bool Op_AddNamedPair(ScriptInstruction& in) {
  const char* name = GetTextData(in.args.RawInt());
  const int32_t v1 = in.args.RawInt();
  const int32_t v2 = in.args.RawInt();  // 0 in the short form
  if (name != nullptr) AddNamedPair(name, v1, v2);
  return true;
}

bool Op_AddNamedRecord(ScriptInstruction& in) {
  const char* name = GetTextData(in.args.RawInt());
  int32_t v[4];
  for (int32_t& x : v) x = in.args.RawInt();
  if (name != nullptr) AddNamedRecord(name, v[0], v[1], v[2], v[3]);
  return true;
}

// Removes the newest record with the name.
bool Op_RemoveNamed(ScriptInstruction& in) {
  if (const char* name = GetTextData(in.args.RawInt())) RemoveNamedRecord(name);
  return true;
}

const OpcodeDef kKeyListOps[] = {
    {0x06000003, "AddKeyFile", "file:pic key", &Op_AddKeyFile},
    {0x06000104, "CreateLayerByKey", "id key position", &Op_CreateLayerByKey},
};

// 0x06010003 and 0x06010001 share a command number; the length tells them apart.
const OpcodeDef kNamedListOps[] = {
    {0x06010003, "AddKeyFileAlso", "file:pic key", &Op_AddKeyFile},
    {0x06010001, "ClearNamedList", "", &Op_ClearNamedList},
    {0x06010103, "AddNamedPairShort", "name:text v1:pic?", &Op_AddNamedPair},
    {0x06010104, "AddNamedPair", "name:text v1:pic? v2:pic?", &Op_AddNamedPair},
    {0x06010106, "AddNamedRecord", "name:text v1:pic? v2:pic? v3:pic? v4:pic?", &Op_AddNamedRecord},
    {0x06010202, "RemoveNamed", "name:text", &Op_RemoveNamed},
};

}  // namespace

int RegisterScriptListCommands() {
  return RegisterOpcodeGroup("key list", kKeyListOps) && RegisterOpcodeGroup("named list", kNamedListOps);
}
