// Commands of groups 0x0040 (local date and time) and 0x0041 (play time).
#include "base/frame_clock.h"
#include "platform/local_time.h"
#include "script/opcode_groups.h"
#include "vm/opcode_registry.h"
#include "vm/variable_banks.h"

namespace {

// Puts one field of the local date and time, chosen by the command number,
// into the register.
bool Op_LocalTime(ScriptInstruction& in) {
  const platform::LocalTime t = platform::GetLocalTime();
  const int32_t fields[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
  g_ScriptRegister = fields[((in.opcode >> 8) & 0xFF) % 6];
  return true;
}

// Sets the total play time from HHMMSS; minutes and seconds above 59 carry
// into the hour's milliseconds as they stand. A negative value counts as 0.
bool Op_SetPlayTime(ScriptInstruction& in) {
  int32_t v;
  if (!in.args.Int(v)) return false;
  if (v < 0) v = 0;
  SetTotalPlayTime(static_cast<uint32_t>(v / 10000), static_cast<uint32_t>((((v / 100) % 100) * 60 + v % 100) * 1000));
  return true;
}

// One view of the play time: unit 0 ms, 1 s, 2 min, 3 h, 4 days; part picks
// the total or the remainder within a larger unit. Views that do not exist
// leave the register as it is.
bool Op_PlayTimeView(ScriptInstruction& in) {
  int32_t unit, part;
  if (!in.args.Int(unit) || !in.args.Int(part)) return false;
  const uint32_t h = g_TotalPlayHours;
  const uint32_t ms = g_TotalPlayMs;
  uint32_t view = 0;
  bool known = part >= 0 && part <= 3;
  switch (unit) {
    case 0: {
      const uint32_t views[4] = {ms, ms % 1000, ms % 60000, ms};
      if (known) view = views[part];
      break;
    }
    case 1: {
      const uint32_t views[4] = {ms / 1000, (ms / 1000) % 60, ms / 1000, (h % 24) * 3600 + ms / 1000};
      if (known) view = views[part];
      break;
    }
    case 2: {
      const uint32_t views[3] = {ms / 60000, ms / 60000, (h % 24) * 60 + ms / 60000};
      known = part >= 0 && part <= 2;
      if (known) view = views[part];
      break;
    }
    case 3: {
      const uint32_t views[3] = {h, h % 24, h % 168};
      known = part >= 0 && part <= 2;
      if (known) view = views[part];
      break;
    }
    case 4:
      known = true;
      view = h / 24;
      break;
    default: known = false; break;
  }
  if (known) g_ScriptRegister = static_cast<int32_t>(view);
  return true;
}

const OpcodeDef kLocalTimeOps[] = {
    {0x00400001, "LocalYear", "", &Op_LocalTime},   {0x00400101, "LocalMonth", "", &Op_LocalTime},
    {0x00400201, "LocalDay", "", &Op_LocalTime},    {0x00400301, "LocalHour", "", &Op_LocalTime},
    {0x00400401, "LocalMinute", "", &Op_LocalTime}, {0x00400501, "LocalSecond", "", &Op_LocalTime},
};

const OpcodeDef kPlayTimeOps[] = {
    {0x00410002, "SetPlayTime", "v", &Op_SetPlayTime},
    {0x00410103, "PlayTimeView", "unit part", &Op_PlayTimeView},
};

}  // namespace

int RegisterClockCommands() {
  return RegisterOpcodeGroup("local time", kLocalTimeOps) && RegisterOpcodeGroup("play time", kPlayTimeOps);
}
