// Commands of groups 0x0402 (group motions, the colour flash, snow, rain, falling images and colour modes) and 0xF000
// (weather presets and sprite trails). An operand word that cannot be decoded reads as 0 and never stops the script.
// Each weather command keeps its settings for the scene restore after a load.
#include "script/commands_weather.h"

#include <cstdint>

#include "base/frame_clock.h"
#include "effects/sprite_field.h"
#include "effects/weather.h"
#include "graphics/motion_queue.h"
#include "graphics/object_creation.h"
#include "graphics/object_table.h"
#include "script/group_motions.h"
#include "script/opcode_groups.h"
#include "system_data/settings.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"

namespace {

constexpr uint32_t kDefaultOperand = 0x40000001u;

// Rain parameter numbers.
constexpr int32_t kParamTilt = 3;
constexpr int32_t kParamSpeed = 4;
constexpr int32_t kParamCount = 5;
constexpr int32_t kParamLength = 7;
constexpr int32_t kParamDirection = 9;
constexpr int32_t kParamSpread = 10;

// The next operand, 0 when it cannot be decoded.
int32_t Arg(ScriptInstruction& in) {
  int32_t v = 0;
  if (!in.args.Int(v)) v = 0;
  return v;
}

template <int N>
void Args(ScriptInstruction& in, int32_t (&out)[N]) {
  for (int32_t& v : out) v = Arg(in);
}

uint32_t& Pending(ScriptInstruction& in) {
  static uint32_t none = 0;
  return in.pendingFx ? *in.pendingFx : none;
}

// --- snow and the colour flash --------------------------------------------

struct SnowDensity {
  int32_t count, speed;
};
constexpr SnowDensity kSnowDensity[9] = {{32, 60},   {128, 60}, {256, 60},  {32, 120}, {128, 120},
                                         {256, 120}, {32, 240}, {128, 240}, {256, 240}};

// Snow by preset: density from the preset's last two digits, a far near
// limit from 100 on. Shown only while group-motion effects are on.
void StartSnowPreset(uint32_t& pending, int32_t preset, int32_t tilt, int32_t fadeIn) {
  StoreSnowSettings({3, preset, tilt, fadeIn});
  if (!IsGroupMotionOn()) return;
  const bool running = (pending & kPendingSnow) != 0;
  if (!running) ResetSnow("snow.epa");
  if (preset >= 100) SetSnowParam(8, 240);
  const int32_t m = preset % 100;
  if (m >= 0 && m < 9) {
    SetSnowParam(kParamCount, kSnowDensity[m].count);
    SetSnowParam(kParamSpeed, kSnowDensity[m].speed);
  }
  SetSnowParam(kParamTilt, tilt);
  SetSnowParam(7, fadeIn);
  if (!running) StartSnow();
  pending |= kPendingSnow;
}

// A transient group motion of colour flashes that the script waits on.
void StartColourFlash(ScriptInstruction& in, int32_t count, int32_t period, int32_t colour) {
  if (g_KindGroupMotion) {
    DestroyMotionQueue(g_KindGroupMotion);
    g_KindGroupMotion = nullptr;
  }
  CMotionQueue* q = CMotionQueue::CMotionQueueRelative(0);
  if (!q) return;
  const int32_t length = q->AddMotionFlash(0, count ? count : 4, period ? period : 1000,
                                           colour == 1 ? 0xFFFFFFu : static_cast<uint32_t>(colour), 0, 0);
  const int32_t now = static_cast<int32_t>(GetFrameTime());
  q->Start(now, now + length);
  g_KindGroupMotion = q;
  if (in.waitState) *in.waitState = kWaitMotion;
}

// By kind: a kind group motion, the snow preset or a colour flash. An operand
// given as 0x40000001 takes the kind's default.
bool Op_StartSceneEffect(ScriptInstruction& in) {
  const int32_t kind = Arg(in);
  static constexpr int32_t kMotionDefaults[3] = {7, 20, 1000};
  static constexpr int32_t kSnowDefaults[3] = {4, 1000, 0};
  static constexpr int32_t kFlashDefaults[3] = {4, 1000, 1};
  const int32_t* defaults = kind == 3 ? kSnowDefaults : (kind == 4 ? kFlashDefaults : kMotionDefaults);
  int32_t v[3];
  for (int i = 0; i < 3; ++i) {
    const uint32_t word = in.args.Raw();
    if (word == kDefaultOperand) {
      v[i] = defaults[i];
    } else if (!EvalOperand(word, &v[i])) {
      v[i] = 0;
    }
  }
  switch (kind) {
    case 0:
    case 1:
    case 2:
    case 5: {
      static constexpr int32_t kCodes[6] = {
          static_cast<int32_t>(0x80010000u), static_cast<int32_t>(0x80020000u), static_cast<int32_t>(0x80030000u), 0, 0,
          static_cast<int32_t>(0x80040000u)};
      // The transient kinds last r ms and the script waits for them.
      const int32_t wait = StartKindGroupMotion(kCodes[kind], v[0], v[1], v[2], 0);
      if (wait && in.waitState) *in.waitState = wait;
      break;
    }
    case 3: StartSnowPreset(Pending(in), v[0], v[1], v[2]); break;
    case 4: StartColourFlash(in, v[0], v[1], v[2]); break;
    default: break;
  }
  return true;
}

// Stops the group motion and every weather the pending word names; the
// settings are marked unused.
bool Op_StopSceneEffects(ScriptInstruction& in) {
  uint32_t& pending = Pending(in);
  if (pending & kPendingPersistentMotion) StartKindGroupMotion(0, 0, 0, 0, 0);
  if (pending & kPendingSnow) ClearSnow();
  if (pending & kPendingRain) ClearRain();
  if (pending & kPendingPetals) ClearPetals();
  ClearWeatherSettings();
  pending = 0;
  if (in.waitState) *in.waitState = kWaitRun;
  return true;
}

// --- colour modes ------------------------------------------------------------

int32_t ColourModePriority(int32_t layer) {
  const int32_t level = g_ContextLevel * kLevelPriorityStep;
  switch (layer) {
    case 1: return 3;
    case 2: return 34;
    case 3: return 10;
    case 10: return level + 7;
    case 11: return level + 3;
    case 12: return level + 34;
    case 13: return level + 10;
    default: return 7;
  }
}

// Mode 0 removes what the modes made: the fixed priorities and those of the
// current level (layers 10 to 13); 1 and 9 filter the scene, 2 to 8 lay a
// colour over it.
bool Op_SetColorMode(ScriptInstruction& in) {
  const int32_t mode = Arg(in);
  const int32_t layer = Arg(in);
  const uint32_t colour = in.args.Raw();
  const int32_t priority = ColourModePriority(layer);
  static constexpr uint32_t kKinds[9] = {0, 0, 4, 3, 1, 5, 6, 2, 7};
  switch (mode) {
    case 0:
      for (int32_t p : {34, 7, 3, 10}) {
        DeleteObjectsAtPriority(p);
        if (g_ContextLevel > 0) DeleteObjectsAtPriority(g_ContextLevel * kLevelPriorityStep + p);
      }
      break;
    case 1: CreateColorFilter(kFilterModeSepia, priority, 0); break;
    case 2: CreateColorScreenObject(kKinds[2], 0xFFFFFFFFu, priority, 0); break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: CreateColorScreenObject(kKinds[mode], colour | 0xFF000000u, priority, 0); break;
    case 9: CreateColorFilter(kFilterModeMono, priority, 0); break;
    default: break;
  }
  return true;
}

// --- falling images and rain ------------------------------------------------

struct PetalKind {
  const char* image;
  int32_t tilt, drift;
};
constexpr PetalKind kPetalKinds[5] = {
    {nullptr, 0, 0}, {"sakura.epa", 0, 10}, {"sakura2.epa", 900, 0}, {"sakura3.epa", 0, 10}, {"sakura.epa", 0, -10}};

void StartFallingImages(uint32_t& pending, const int32_t (&v)[4]);

// Kinds 1 to 4 reset the effect with their image; any other kind keeps the
// current image and parameters.
bool Op_StartFallingImages(ScriptInstruction& in) {
  int32_t v[4];
  Args(in, v);
  StartFallingImages(Pending(in), v);
  return true;
}

// Kinds 1 to 4 put their image, tilt and drift in place; every kind then
// takes its count, speed and swing from the kind's words.
void ApplyFallingImageKind(const int32_t* v) {
  const int32_t kind = v[0];
  if (kind >= 1 && kind <= 4) {
    ResetPetals(kPetalKinds[kind].image);
    SetPetalParam(kParamTilt, kPetalKinds[kind].tilt);
    SetPetalParam(8, kPetalKinds[kind].drift);
  }
  SetPetalParam(kParamCount, v[3]);
  SetPetalParam(kParamSpeed, v[2]);
  SetPetalParam(9, v[1]);
}

void StartFallingImages(uint32_t& pending, const int32_t (&v)[4]) {
  StorePetalSettings({v[0], v[1], v[2], v[3], 0, 0, 0, 0});
  ApplyFallingImageKind(v);
  StartPetals();
  pending |= kPendingPetals;
}

struct RainCall {
  int32_t tilt, count, direction, spread, length, speed, steps;
  bool setLength;
};

// A running rain takes the new parameters without a reset; its start is then
// a no-op.
void RunRain(uint32_t& pending, const RainCall& c) {
  if (!(pending & kPendingRain)) ResetRain();
  SetRainParam(kParamTilt, c.tilt);
  SetRainParam(kParamCount, c.count);
  SetRainParam(kParamSpeed, c.speed);
  SetRainParam(kParamDirection, c.direction);
  SetRainParam(kParamSpread, c.spread);
  if (c.setLength) SetRainParam(kParamLength, c.length);
  StartRain(c.steps);
  pending |= kPendingRain;
}

bool Op_StartRain(ScriptInstruction& in) {
  int32_t v[4];
  Args(in, v);
  StoreRainSettings({1, v[0], v[1], v[2], v[3], 200, 2000, 0});
  RunRain(Pending(in), RainCall{v[0], v[1], v[2], v[3], 200, 2000, 0, false});
  return true;
}

// The settings keep 0 steps: a restored rain starts afresh.
bool Op_StartRainSteps(ScriptInstruction& in) {
  int32_t v[5];
  Args(in, v);
  StoreRainSettings({1, v[0], v[1], v[2], v[3], 200, 2000, 0});
  RunRain(Pending(in), RainCall{v[0], v[1], v[2], v[3], 200, 2000, v[4], true});
  return true;
}

bool Op_StartRainFull(ScriptInstruction& in) {
  int32_t v[7];
  Args(in, v);
  StoreRainSettings({1, v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
  RunRain(Pending(in), RainCall{v[0], v[1], v[2], v[3], v[4], v[5], v[6], true});
  return true;
}

// The group number with bit 15 forced goes to the high half of the motion
// code (or-ed, so that the code keeps its top bit and names the group).
bool Op_StartGroupMotion(ScriptInstruction& in) {
  int32_t v[6];
  Args(in, v);
  const uint32_t code =
      0x80000000u | ((static_cast<uint32_t>(v[0]) | 0x8000u) << 16) | (static_cast<uint32_t>(v[1]) & 0xFFFFu);
  const int32_t wait = StartKindGroupMotion(static_cast<int32_t>(code), v[2], v[3], v[4], v[5]);
  if (wait && in.waitState) *in.waitState = wait;
  return true;
}

// --- presets ---------------------------------------------------------------

bool Op_RainPreset(ScriptInstruction& in) {
  ResetRain();
  SetRainParam(kParamCount, 256);
  SetRainParam(kParamSpeed, 2000);
  SetRainParam(kParamTilt, 0);
  StartRain(0);
  Pending(in) |= kPendingRain;
  return true;
}

bool Op_FallingImagePreset(ScriptInstruction& in) {
  StorePetalSettings({1, 0, 0, 0, 0, 0, 0, 0});
  ResetPetals("sakura.epa");
  SetPetalParam(kParamCount, 256);
  SetPetalParam(kParamSpeed, 60);
  SetPetalParam(kParamTilt, 0);
  SetPetalParam(8, 10);
  StartPetals();
  Pending(in) |= kPendingPetals;
  return true;
}

bool Op_EnableSpriteTrails(ScriptInstruction&) {
  EnableSpriteTrails(256, 64, 16);
  return true;
}

// Operands: tilt, size, speed, drift, swing, frame period base, count.
void StartImagePreset(ScriptInstruction& in, int32_t kind, const char* image, bool confetti) {
  int32_t v[7];
  Args(in, v);
  StorePetalSettings({kind, v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
  ResetPetals(image);
  if (confetti) SetPetalParam(12, 2);
  static constexpr int32_t kParams[7] = {3, 9, 4, 8, 10, 11, 5};
  for (int i = 0; i < 7; ++i) SetPetalParam(kParams[i], v[i]);
  StartPetals();
  Pending(in) |= kPendingPetals;
}

bool Op_StartFallingLeaves(ScriptInstruction& in) {
  StartImagePreset(in, 100, "sys_leaf.epa", false);
  return true;
}

bool Op_StartConfetti(ScriptInstruction& in) {
  StartImagePreset(in, 101, "sys_confetti.epa", true);
  return true;
}

const OpcodeDef kSceneEffectOps[] = {
    {0x04020005, "StartSceneEffect", "kind p q r", &Op_StartSceneEffect},
    {0x04020101, "StopSceneEffects", "", &Op_StopSceneEffects},
    {0x04020204, "SetColorMode", "mode layer colour:raw", &Op_SetColorMode},
    {0x04020305, "StartFallingImages", "kind size speed count", &Op_StartFallingImages},
    {0x04020405, "StartRain", "tilt count direction spread", &Op_StartRain},
    {0x04020406, "StartRainSteps", "tilt count direction spread steps", &Op_StartRainSteps},
    {0x04020408, "StartRainFull", "tilt count direction spread length speed steps", &Op_StartRainFull},
    {0x04020507, "StartGroupMotion", "group effect p1 p2 p3 p4", &Op_StartGroupMotion},
};

const OpcodeDef kSceneEffectPresetOps[] = {
    {0xF0000101, "RainPreset", "", &Op_RainPreset},
    {0xF0000201, "FallingImagePreset", "", &Op_FallingImagePreset},
    {0xF0000301, "EnableSpriteTrails", "", &Op_EnableSpriteTrails},
    {0xF0000308, "StartFallingLeaves", "tilt size speed drift swing frame-period-base count", &Op_StartFallingLeaves},
    {0xF0000408, "StartConfetti", "tilt size speed drift swing frame-period-base count", &Op_StartConfetti},
};

}  // namespace

// After a load, from the saved settings; nothing while group-motion effects
// are off. Each effect starts afresh, whatever ran before the load.
uint32_t ReplaySavedWeather(uint32_t pendingFx) {
  if (!IsGroupMotionOn()) return pendingFx;
  if (g_SnowSettings[0] != 0) {
    uint32_t fresh = pendingFx & ~kPendingSnow;
    StartSnowPreset(fresh, g_SnowSettings[1], g_SnowSettings[2], g_SnowSettings[3]);
    pendingFx |= kPendingSnow;
  }
  if (g_RainSettings[0] != 0) {
    const int32_t* r = g_RainSettings;
    uint32_t fresh = pendingFx & ~kPendingRain;
    RunRain(fresh, RainCall{r[1], r[2], r[3], r[4], r[5], r[6], 0, true});
    pendingFx |= kPendingRain;
  }
  const int32_t* w = g_PetalSettings;
  const int32_t kind = w[0];
  if (kind == 100 || kind == 101) {
    ResetPetals(kind == 100 ? "sys_leaf.epa" : "sys_confetti.epa");
    if (kind == 101) SetPetalParam(12, 2);
    static constexpr int32_t kParams[7] = {3, 9, 4, 8, 10, 11, 5};
    for (int i = 0; i < 7; ++i) SetPetalParam(kParams[i], w[i + 1]);
    StartPetals();
    pendingFx |= kPendingPetals;
  } else if (kind != 0) {
    ApplyFallingImageKind(w);
    SetPetalParam(10, 314);
    SetPetalParam(11, 2);
    StartPetals();
    pendingFx |= kPendingPetals;
  }
  return pendingFx;
}

int RegisterWeatherCommands() {
  return RegisterOpcodeGroup("scene effects", kSceneEffectOps) &&
         RegisterOpcodeGroup("scene effect presets", kSceneEffectPresetOps);
}
