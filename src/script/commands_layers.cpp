// Commands of group 0x0400: making, changing and deleting layers. None of
// them waits or fails on its own; only an operand word that cannot be read
// stops the script. An id that names no live layer makes a property command
// do nothing.
#include "script/commands_layers.h"

#include <cstdint>

#include "graphics/frame_renderer.h"
#include "graphics/motion_queue.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_save_block.h"
#include "graphics/object_table.h"
#include "script/group_motions.h"
#include "script/opcode_groups.h"
#include "system_data/system_data.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/opcodes.h"
#include "vm/scenario.h"

int32_t g_ReplaceCharacterPending[kContextLevels];
int32_t g_ReplaceBackgroundPending[kContextLevels];

void ResetLayerCommands() {
  for (int level = 0; level < kContextLevels; ++level) {
    g_ReplaceCharacterPending[level] = 0;
    g_ReplaceBackgroundPending[level] = 0;
  }
}

namespace {

constexpr int32_t kDefaultFlattenRange = 11;

int32_t LevelBase() { return g_ContextLevel * kLevelPriorityStep; }

// With a persistent group motion running, its tracks let go of the layer
// (of every layer for null).
void StopPersistentMotions(GraphicObject* object) {
  if ((g_PendingFx & kPendingPersistentMotion) && g_PersistentGroupMotion) {
    g_PersistentGroupMotion->StopObjectMotions(object);
  }
}

// Reads the id operand and finds its live layer (null when there is none).
bool ReadLayer(ScriptInstruction& in, GraphicObject** layer) {
  int32_t id;
  if (!in.args.Int(id)) return false;
  *layer = FindObjectById(id);
  return true;
}

// Reads n operands after the id.
template <int N>
bool ReadLayerAnd(ScriptInstruction& in, GraphicObject** layer, int32_t (&values)[N]) {
  if (!ReadLayer(in, layer)) return false;
  for (int32_t& v : values) {
    if (!in.args.Int(v)) return false;
  }
  return true;
}

float AsFloat(int32_t v) { return static_cast<float>(v); }

// Creates a layer from a graphic name of the file-name table at the level's
// priorities; the register gets its id, or 0.
bool Op_CreateLayer(ScriptInstruction& in) {
  int32_t id, code;
  if (!in.args.Int(id)) return false;
  const int32_t file = in.args.RawInt();
  if (!in.args.Int(code)) return false;
  const char* name = GetFileNameEntry(file);
  GraphicObject* layer = name ? CreateNamedObjectPtr(name, code, static_cast<uint32_t>(id), LevelBase()) : nullptr;
  if (!layer) {
    g_ScriptRegister = 0;
    return true;
  }
  if (g_ContextLevel == 0 && (g_PendingFx & kPendingPersistentMotion) && g_PersistentGroupMotion) {
    ApplyKindGroupMotion(layer);
  }
  MarkFileSeen(file);
  ReplacePendingLayers(layer);
  g_ScriptRegister = static_cast<int32_t>(layer->id);
  return true;
}

// Deletes one layer, or every layer for id -1.
bool Op_DeleteLayer(ScriptInstruction& in) {
  int32_t id;
  if (!in.args.Int(id)) return false;
  if (id == -1) {
    StopPersistentMotions(nullptr);
    DeleteAllObjects();
    return true;
  }
  if (GraphicObject* layer = FindObjectById(id)) {
    StopPersistentMotions(layer);
    DeleteObject(layer);
  }
  return true;
}

bool Op_DeleteAllLayers(ScriptInstruction&) {
  DeleteAllObjects();
  StopPersistentMotions(nullptr);
  return true;
}

bool Op_SetPosition(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[2];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  SetObjectPosition(layer, AsFloat(v[0]), AsFloat(v[1]), 0);
  return true;
}

bool Op_SetPositionByCode(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[1];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  SetObjectPositionByCode(layer, v[0], 0);
  return true;
}

bool Op_SetAlpha(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[1];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  SetObjectAlpha(layer, v[0], 0);
  return true;
}

bool Op_SetRotation(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[1];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  SetObjectRotation(layer, AsFloat(v[0]), 0);
  return true;
}

// The three angles in units of 1/divisor degree; a divisor of 0 takes them
// as whole degrees.
bool Op_SetRotationXYZ(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[4];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  const float d = v[3] == 0 ? 1.0f : AsFloat(v[3]);
  SetObjectRotationXYZ(layer, AsFloat(v[0]) / d, AsFloat(v[1]) / d, AsFloat(v[2]) / d, 0);
  return true;
}

bool Op_SetZoom(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[1];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  SetObjectZoom(layer, AsFloat(v[0]), 0);
  return true;
}

bool Op_SetPivot(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[2];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  SetObjectPivot(layer, AsFloat(v[0]), AsFloat(v[1]));
  return true;
}

// Register = 1 when the graphic file has been shown in any play.
bool Op_IsFileSeen(ScriptInstruction& in) {
  int32_t file;
  if (!in.args.Int(file)) return false;
  g_ScriptRegister = IsFileSeen(file) ? 1 : 0;
  return true;
}

bool Op_DeformLayer(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[8];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  DeformObjectQuads(layer, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  return true;
}

// Draws the level's lowest layers (range 0: 11 priorities) into the back
// buffer, deletes them, and keeps the picture as one snapshot layer just
// above the level's base.
bool Op_FlattenLayers(ScriptInstruction& in) {
  int32_t id, range;
  if (!in.args.Int(id) || !in.args.Int(range)) return false;
  if (range == 0) range = kDefaultFlattenRange;
  const int32_t base = LevelBase();
  // A huge range from the script reaches the top priority, not past it.
  const int64_t wide = static_cast<int64_t>(base) + range;
  const int32_t end = wide > INT32_MAX ? INT32_MAX : static_cast<int32_t>(wide);
  DrawObjectRange(base, end);
  DeleteObjectsInPriorityWindow(base, end);
  g_ScriptRegister = static_cast<int32_t>(CreateScreenCaptureObject(static_cast<uint32_t>(id), base));
  return true;
}

bool Op_SetViewRect(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[4];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  SetObjectViewRect(layer, ObjectRect{v[0], v[1], v[2], v[3]}, 0);
  return true;
}

bool Op_SetZoomXY(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[2];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  SetObjectZoomXY(layer, AsFloat(v[0]), AsFloat(v[1]), 0);
  return true;
}

// Non-zero shows the layer, 0 hides it (the two low state bits).
bool Op_ShowLayer(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[1];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  SetObjectStateBits(layer, v[0], 3);
  return true;
}

// Moves the layer among the layers of its priority.
bool Op_MoveInOrder(ScriptInstruction& in) {
  int32_t id, places;
  if (!in.args.Int(id) || !in.args.Int(places)) return false;
  if (places != 0) MoveObjectInOrder(static_cast<uint32_t>(id), places);
  return true;
}

bool Op_SetPriority(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[1];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  if (layer) SetObjectPriority(layer, v[0]);
  return true;
}

bool Op_SetColor(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[3];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  SetObjectColor(layer, v[0], v[1], v[2], 0);
  return true;
}

bool Op_SetTextureOrigin(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[2];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  SetObjectTextureOrigin(layer, AsFloat(v[0]), AsFloat(v[1]));
  return true;
}

// Frequency = numerator / divisor; a divisor of 0 takes the numerator as an
// unsigned number.
bool Op_SetWave(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[4];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  const float frequency = v[2] == 0 ? static_cast<float>(static_cast<uint32_t>(v[1])) : AsFloat(v[1]) / AsFloat(v[2]);
  SetObjectWave(layer, AsFloat(v[0]), frequency, v[3], 0);
  return true;
}

// Replaces the layer's graphic, keeping its id, state and place. The fourth
// operand is read and not used.
bool Op_ReplaceGraphic(ScriptInstruction& in) {
  int32_t id, flags, unused;
  if (!in.args.Int(id)) return false;
  const int32_t file = in.args.RawInt();
  if (!in.args.Int(flags) || !in.args.Int(unused)) return false;
  const char* name = GetFileNameEntry(file);
  if (name && ReplaceObjectGraphic(static_cast<uint32_t>(id), name, static_cast<uint32_t>(flags))) {
    MarkFileSeen(file);
    g_ScriptRegister = id;
  } else {
    g_ScriptRegister = 0;
  }
  return true;
}

bool Op_MoveLayer(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[2];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  MoveObject(layer, AsFloat(v[0]), AsFloat(v[1]), 0);
  return true;
}

bool Op_SetSourceOffset(ScriptInstruction& in) {
  GraphicObject* layer;
  int32_t v[2];
  if (!ReadLayerAnd(in, &layer, v)) return false;
  SetObjectSourceOffset(layer, v[0], v[1], 0);
  return true;
}

// A copy of a layer under a new id, its priority shifted; with flags 1 the
// animations and 2 the children are copied too.
bool Op_DuplicateLayer(ScriptInstruction& in) {
  int32_t newId, sourceId, offset, flags = 0;
  if (!in.args.Int(newId) || !in.args.Int(sourceId) || !in.args.Int(offset)) return false;
  if (OpcodeLength(in.opcode) == 5 && !in.args.Int(flags)) return false;
  const GraphicObject* source = FindObjectById(sourceId);
  g_ScriptRegister = source ? static_cast<int32_t>(DuplicateAndRegisterObject(source, static_cast<uint32_t>(newId),
                                                                              offset, static_cast<uint32_t>(flags)))
                            : 0;
  return true;
}

// Reloads the layer in other colours: mode 1 sepia, 9 mono, 0 normal, any
// other value as the colour type itself.
bool Op_ColorVariant(ScriptInstruction& in) {
  int32_t id, mode;
  if (!in.args.Int(id) || !in.args.Int(mode)) return false;
  int32_t colourType = mode;
  if (mode == 0) colourType = 0;
  if (mode == 1) colourType = 2;
  if (mode == 9) colourType = 1;
  g_ScriptRegister = ReplaceObjectVariant(static_cast<uint32_t>(id), colourType);
  return true;
}

const OpcodeDef kLayerOps[] = {
    {0x04000004, "CreateLayer", "id file-name-index:pic position-code", &Op_CreateLayer},
    {0x04000102, "DeleteLayer", "id", &Op_DeleteLayer},
    {0x04000201, "DeleteAllLayers", "", &Op_DeleteAllLayers},
    {0x04000304, "SetLayerPosition", "id x y", &Op_SetPosition},
    {0x04000403, "SetLayerPositionByCode", "id position-code", &Op_SetPositionByCode},
    {0x04000503, "SetLayerAlpha", "id alpha", &Op_SetAlpha},
    {0x04000603, "SetLayerRotation", "id degrees", &Op_SetRotation},
    {0x04000606, "SetLayerRotationXYZ", "id x y z divisor", &Op_SetRotationXYZ},
    {0x04000703, "SetLayerZoom", "id percent", &Op_SetZoom},
    {0x04000804, "SetLayerPivot", "id x y", &Op_SetPivot},
    {0x04000902, "IsGraphicSeen", "file-name-index:pic*", &Op_IsFileSeen},
    {0x04000A0A, "DeformLayer", "id x0 y0 x1 y1 x2 y2 x3 y3", &Op_DeformLayer},
    {0xF000000A, "DeformLayerAlias", "id x0 y0 x1 y1 x2 y2 x3 y3", &Op_DeformLayer},
    {0x04000B03, "FlattenLevelLayers", "id range", &Op_FlattenLayers},
    {0x04000C06, "SetLayerViewRect", "id left top right bottom", &Op_SetViewRect},
    {0x04000D04, "SetLayerZoomXY", "id x-percent y-percent", &Op_SetZoomXY},
    {0x04000E03, "ShowLayer", "id show", &Op_ShowLayer},
    {0x04000F03, "MoveLayerInOrder", "id places", &Op_MoveInOrder},
    {0x04001003, "SetLayerPriority", "id priority", &Op_SetPriority},
    {0x04001105, "SetLayerColor", "id red green blue", &Op_SetColor},
    {0x04001204, "SetLayerTextureOrigin", "id x y", &Op_SetTextureOrigin},
    {0x04001306, "SetLayerWave", "id amplitude frequency-numerator frequency-divisor speed", &Op_SetWave},
    {0x04001405, "ReplaceLayerGraphic", "id file-name-index:pic flags fourth", &Op_ReplaceGraphic},
    {0x04001504, "MoveLayer", "id dx dy", &Op_MoveLayer},
    {0x04001604, "SetLayerSourceOffset", "id x y", &Op_SetSourceOffset},
    {0x04001704, "DuplicateLayer", "new-id source-id priority-offset", &Op_DuplicateLayer},
    {0x04001705, "DuplicateLayerWithFlags", "new-id source-id priority-offset flags", &Op_DuplicateLayer},
    {0x04001803, "LayerColorVariant", "id mode", &Op_ColorVariant},
};

}  // namespace

// A new background or character layer of the level takes the place of the
// others of its kind when a transition asked for it; the new one is spared.
// The kind is the layer's priority within its level.
void ReplacePendingLayers(GraphicObject* layer) {
  if (!layer) return;
  const int32_t level = g_ContextLevel;
  if (level < 0 || level >= kContextLevels) return;
  const int32_t kind = layer->priority - LevelBase();
  int32_t* pending = nullptr;
  if (kind == kBackgroundPriority) pending = &g_ReplaceBackgroundPending[level];
  if (kind == kCharacterPriority) pending = &g_ReplaceCharacterPending[level];
  if (!pending || !*pending) return;
  int32_t position = 0;
  while (GraphicObject* old = FindObjectAtPriority(layer->priority, &position)) {
    if (old == layer) continue;
    StopPersistentMotions(old);
    DeleteObject(old);
  }
  *pending = 0;
}

int RegisterLayerCommands() { return RegisterOpcodeGroup("layers", kLayerOps); }
