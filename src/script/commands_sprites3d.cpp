// Commands of group 0x0403: the 3-D sprite field's scene, emitters and cameras. None waits or fails on its own: an
// emitter or camera that does not exist makes the command do nothing; only an operand word that cannot be read stops
// the script. Angles are in tenths of a degree.
#include <cstdint>
#include <cstring>

#include "effects/sprite_field.h"
#include "script/opcode_groups.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/scenario.h"

namespace {

constexpr float kTenthsToRadians = 2.0f * 3.14159265f / 3600.0f;

template <int N>
bool Read(ScriptInstruction& in, int32_t (&out)[N]) {
  for (int32_t& v : out) {
    if (!in.args.Int(v)) return false;
  }
  return true;
}

float AsFloat(int32_t v) { return static_cast<float>(v); }
float Per1000(int32_t v) { return static_cast<float>(v) / 1000.0f; }
float Radians(int32_t v) { return static_cast<float>(v) * kTenthsToRadians; }

// Empties the field, then sets the wind bounds (in thousandths) and the focus.
bool Op_SetSpriteScene(ScriptInstruction& in) {
  int32_t v[9];
  if (!Read(in, v)) return false;
  FreeSpriteEmittersAndCameras();
  EmitterScene* s = GetEmitterScene();
  for (int k = 0; k < 3; ++k) {
    s->windA[k] = Per1000(v[k]);
    s->windB[k] = Per1000(v[3 + k]);
    s->focus[k] = AsFloat(v[6 + k]);
  }
  return true;
}

// An emitter of the image of a file-name entry; an id in use reloads that
// emitter, which stops until started again. Register = id, or 0.
bool Op_CreateSpriteEmitter(ScriptInstruction& in) {
  int32_t id;
  if (!in.args.Int(id)) return false;
  const int32_t file = in.args.RawInt();
  int32_t v[11];
  if (!Read(in, v)) return false;
  EmitterDescription d{};
  const char* name = GetFileNameEntry(file);
  if (name) std::strncpy(d.imageName, name, sizeof d.imageName - 1);
  d.maxLive = v[0];
  for (int k = 0; k < 3; ++k) {
    d.centre[k] = AsFloat(v[1 + k]);
    d.box[k] = AsFloat(v[4 + k]);
  }
  d.damping = Per1000(v[7]);
  d.targetVy = Per1000(v[8]);
  d.sizeScale = Per1000(v[9]);
  d.turbulence = Per1000(v[10]);
  g_ScriptRegister = (name && CreateSpriteEmitter(id, d)) ? id : 0;
  return true;
}

// Operands: id, position, angles, near fade start, far fade end, near fade
// full, far fade start, focal length, sizes at near and far (hundredths),
// intensity (of 255). Register = id, or 0.
bool Op_CreateSpriteCamera(ScriptInstruction& in) {
  int32_t v[15];
  if (!Read(in, v)) return false;
  CameraDescription d{};
  for (int k = 0; k < 3; ++k) {
    d.position[k] = AsFloat(v[1 + k]);
    d.angles[k] = Radians(v[4 + k]);
  }
  d.nearFadeStart = AsFloat(v[7]);
  d.farFadeEnd = AsFloat(v[8]);
  d.nearFadeFull = AsFloat(v[9]);
  d.farFadeStart = AsFloat(v[10]);
  d.focalLength = AsFloat(v[11]);
  d.sizeNear = AsFloat(v[12]) / 100.0f;
  d.sizeFar = AsFloat(v[13]) / 100.0f;
  d.intensity = AsFloat(v[14]) / 255.0f;
  g_ScriptRegister = CreateSpriteCamera(v[0], d) ? v[0] : 0;
  return true;
}

// Starts every emitter, pre-rolled by the steps when there are any.
bool Op_StartSpriteEmitters(ScriptInstruction& in) {
  int32_t steps;
  if (!in.args.Int(steps)) return false;
  StartSpriteEmitters();
  if (steps != 0) AdvanceSpriteEmitters(steps);
  return true;
}

bool Op_FreeEmitterField(ScriptInstruction&) {
  FreeEmitterField();
  return true;
}

bool Op_AdvanceSpriteEmitters(ScriptInstruction& in) {
  int32_t steps;
  if (!in.args.Int(steps)) return false;
  AdvanceSpriteEmitters(steps);
  return true;
}

// Kind 1: spawn interval p1..p2 frames; kind 2: base velocity in thousandths.
bool Op_SetSpriteEmitterParam(ScriptInstruction& in) {
  int32_t v[5];
  if (!Read(in, v)) return false;
  SetSpriteEmitterParam(v[0], v[1], v[2], v[3], v[4]);
  return true;
}

template <int Absolute>
bool Op_MoveSpriteCamera(ScriptInstruction& in) {
  int32_t v[4];
  if (!Read(in, v)) return false;
  MoveSpriteCamera(v[0], Absolute, AsFloat(v[1]), AsFloat(v[2]), AsFloat(v[3]));
  return true;
}

template <int Absolute>
bool Op_RotateSpriteCamera(ScriptInstruction& in) {
  int32_t v[4];
  if (!Read(in, v)) return false;
  RotateSpriteCamera(v[0], Absolute, Radians(v[1]), Radians(v[2]), Radians(v[3]));
  return true;
}

// Intensity of 255; the relative form's last two words are not used.
template <int Absolute>
bool Op_SetSpriteCameraIntensity(ScriptInstruction& in) {
  int32_t v[2];
  if (!Read(in, v)) return false;
  SetSpriteCameraIntensity(v[0], Absolute, AsFloat(v[1]) / 255.0f);
  return true;
}

// A non-zero mode projects every sprite at the fixed depth.
bool Op_SetSpriteCameraFixedDepth(ScriptInstruction& in) {
  int32_t v[3];
  if (!Read(in, v)) return false;
  SetSpriteCameraFixedDepth(v[0], v[1], AsFloat(v[2]));
  return true;
}

const OpcodeDef kSpriteFieldOps[] = {
    {0x0403000A, "SetSpriteScene", "wind-a-x wind-a-y wind-a-z wind-b-x wind-b-y wind-b-z focus-x focus-y focus-z",
     &Op_SetSpriteScene},
    {0x0403010E, "CreateSpriteEmitter",
     "id file-name-index:pic maximum-live-sprites centre-x centre-y centre-z box-size-x box-size-y box-size-z damping "
     "target-y-velocity size-scale turbulence",
     &Op_CreateSpriteEmitter},
    {0x04030210, "CreateSpriteCamera",
     "id x y z angle-x angle-y angle-z near-fade-start far-fade-end near-fade-full far-fade-start focal-length "
     "size-at-near size-at-far intensity",
     &Op_CreateSpriteCamera},
    {0x04030302, "StartSpriteEmitters", "steps", &Op_StartSpriteEmitters},
    {0x04030401, "FreeEmitterField", "", &Op_FreeEmitterField},
    {0x04030502, "AdvanceSpriteEmitters", "steps", &Op_AdvanceSpriteEmitters},
    {0x04030606, "SetSpriteEmitterParam", "emitter-id kind p1 p2 p3", &Op_SetSpriteEmitterParam},
    {0x04031005, "MoveSpriteCameraTo", "camera-id x y z", &Op_MoveSpriteCamera<1>},
    {0x04031105, "MoveSpriteCameraBy", "camera-id dx dy dz", &Op_MoveSpriteCamera<0>},
    {0x04031205, "RotateSpriteCameraTo", "camera-id angle-x angle-y angle-z", &Op_RotateSpriteCamera<1>},
    {0x04031305, "RotateSpriteCameraBy", "camera-id d-angle-x d-angle-y d-angle-z", &Op_RotateSpriteCamera<0>},
    {0x04031403, "SetSpriteCameraIntensity", "camera-id intensity", &Op_SetSpriteCameraIntensity<1>},
    {0x04031505, "ChangeSpriteCameraIntensity", "camera-id intensity-change unused unused-2",
     &Op_SetSpriteCameraIntensity<0>},
    {0x04031604, "SetSpriteCameraFixedDepth", "camera-id mode depth", &Op_SetSpriteCameraFixedDepth},
};

}  // namespace

int RegisterSprite3dCommands() { return RegisterOpcodeGroup("sprite field", kSpriteFieldOps); }
