// Commands of groups 0x8001 (backgrounds, characters and screen transitions), 0x8005 (frame bars) and 0xFF01 (a second
// form of the plain transition). In group 0x8001 an operand that cannot be decoded is used as it came out (0); in group
// 0x8005 it stops the script.
#include <new>

#include "base/frame_clock.h"
#include "effects/frame_bars.h"
#include "effects/screen_effect.h"
#include "effects/transition_plugins.h"
#include "effects/transitions.h"
#include "graphics/motion_queue.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "script/commands_layers.h"
#include "script/group_motions.h"
#include "script/opcode_groups.h"
#include "script/play_modes.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_file.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

namespace {

// Bits of the flags operand, tested in ApplyFlags: flags 5 (1 + 4) makes the effect unskippable
// and keeps the old layers, flags 0 does neither. MayStart tests kTransitionFlagResync in the same
// word, so a new bit must not overlap it.
constexpr uint32_t kFlagNotSkippable = 0x1;
constexpr uint32_t kFlagKeepLayers = 0x4;
constexpr uint32_t kCrossFadeKindLimit = 100;

// Index into the per-level arrays below. A context level outside 0 to kContextLevels - 1 falls
// back to 0, which keeps every array access in bounds.
int32_t Level() { return g_ContextLevel >= 0 && g_ContextLevel < kContextLevels ? g_ContextLevel : 0; }

// An operand of group 0x8001: a word that fails to decode counts as 0.
int32_t Value(ScriptInstruction& in) {
  // Each call takes the next operand, so handlers must call this in the order of the operands in
  // their table row, even for a value they later drop.
  int32_t v = 0;
  if (!in.args.Int(v)) v = 0;
  return v;
}

// Deletes nothing yet: the old layers stay in place until ShowLayer brings in a new one and
// ReplaceAt finds the mark set.
void MarkForReplacement() {
  g_ReplaceBackgroundPending[Level()] = 1;
  g_ReplaceCharacterPending[Level()] = 1;
}

// Must run before MayStart, because SkipsEffect reads the g_EffectSkippable set here. The marks
// are therefore made even when the effect itself does not start, for example with kind 0 or with
// effects off.
void ApplyFlags(uint32_t flags) {
  if (!(flags & kFlagKeepLayers)) MarkForReplacement();
  g_EffectSkippable = (flags & kFlagNotSkippable) ? 0 : 1;
}

bool EffectsOn() { return (g_SettingsFlags & kSettingsGroupMotion) != 0; }
bool SkipsEffect() { return (g_PlayModeFlags & kPlayModeSkipMask) && g_EffectSkippable == 1; }

// The checks before a start: true when the start is to run, otherwise the
// instruction ends as one plain redraw.
bool MayStart(ScriptInstruction& in, uint32_t flags, bool zero, bool resyncWhenSkipped) {
  bool start = true;
  // The order of the checks decides the clock resync. With effects off there is none; a zero
  // operand resyncs if the flag asks for it; a skipped effect does so only if the caller also
  // passed resyncWhenSkipped, which Op_ScreenEffect alone does.
  if (!EffectsOn()) {
    start = false;
  } else if (zero) {
    if (flags & kTransitionFlagResync) ResyncFrameClock();
    start = false;
  } else if (SkipsEffect()) {
    if (resyncWhenSkipped && (flags & kTransitionFlagResync)) ResyncFrameClock();
    start = false;
  }
  if (!start) *in.waitState = kWaitRedrawOnce;
  return start;
}

// The start time is kept per level, so a wait on one level does not overwrite the start time of
// another.
void WaitFrom(ScriptInstruction& in, int32_t start, int32_t state) {
  g_WaitStartTime[Level()] = start;
  *in.waitState = state;
}

// Plain transition; a kind of 100 or more is a cross-fade of that many ms.
bool Op_Transition(ScriptInstruction& in) {
  uint32_t kind = static_cast<uint32_t>(Value(in));
  int32_t duration = Value(in);
  const uint32_t flags = static_cast<uint32_t>(Value(in));
  // Kind 99 is still passed on as a kind, while kind 500 becomes kind 1 over 500 ms and the
  // duration operand is dropped. That operand has been read by then, so flags still comes from the
  // third one.
  if (kind >= kCrossFadeKindLimit) {
    duration = static_cast<int32_t>(kind);
    kind = 1;
  }
  ApplyFlags(flags);
  if (!MayStart(in, flags, kind == 0, false)) return true;
  WaitFrom(in, BeginTransition(kind, duration, Level(), flags), kWaitTransition);
  return true;
}

// Colour fades: the old layers always go; skippability stays as it was.
template <int32_t (*Begin)(int32_t, int32_t, uint32_t)>
bool Op_ColourFade(ScriptInstruction& in) {
  const int32_t type = Value(in);
  const int32_t duration = Value(in);
  const uint32_t colour = static_cast<uint32_t>(Value(in));
  MarkForReplacement();
  // Passes flags 0, so a fade that does not start never resyncs the clock. Whether it can be
  // skipped depends on the g_EffectSkippable that an earlier command left.
  if (!MayStart(in, 0, type == 0, false)) return true;
  WaitFrom(in, Begin(type, duration, colour), kWaitTransition);
  return true;
}

bool Op_RuleTransition(ScriptInstruction& in) {
  const int32_t file = in.args.RawInt();
  const int32_t duration = Value(in);
  const uint32_t flags = static_cast<uint32_t>(Value(in));
  ApplyFlags(flags);
  // Index 0 means no mask: the handler ends here with one redraw, before any name lookup, though
  // the layers are already marked by ApplyFlags.
  if (!MayStart(in, flags, file == 0, false)) return true;
  const char* name = GetFileNameEntry(file);
  WaitFrom(in, name ? BeginRuleTransition(name, duration, flags) : 0, kWaitTransition);
  return true;
}

// Kind is fixed by the table row, not read from the script. Both star wipes share this body and
// differ only in the kind given to BeginTransition.
template <uint32_t Kind>
bool Op_StarWipe(ScriptInstruction& in) {
  const uint32_t colour = static_cast<uint32_t>(Value(in));
  const int32_t duration = Value(in);
  const uint32_t flags = static_cast<uint32_t>(Value(in));
  ApplyFlags(flags);
  if (!MayStart(in, flags, duration == 0, false)) return true;
  // BeginTransition takes no colour, so it is set separately and first. This comes after MayStart,
  // so a wipe that does not start leaves the previous colour alone.
  SetStarWipeColor(colour);
  WaitFrom(in, BeginTransition(Kind, duration, Level(), flags), kWaitTransition);
  return true;
}

bool Op_ScreenEffect(ScriptInstruction& in) {
  const int32_t inKind = Value(in), outKind = Value(in);
  const int32_t first = Value(in), second = Value(in);
  const uint32_t flags = static_cast<uint32_t>(Value(in));
  ApplyFlags(flags);
  // Zero is passed as false, so durations of 0 still reach BeginScreenEffect; only effects being
  // off or a skip prevents the start.
  if (!MayStart(in, flags, false, true)) return true;
  WaitFrom(in, BeginScreenEffect(inKind, outKind, first, second, flags), kWaitScreenEffect);
  return true;
}

// A plug-in that cannot start leaves the script running on.
bool Op_PluginTransition(ScriptInstruction& in) {
  const int32_t slot = Value(in);
  const int32_t duration = Value(in);
  const uint32_t flags = static_cast<uint32_t>(Value(in));
  ApplyFlags(flags);
  if (!MayStart(in, flags, false, false)) return true;
  const int32_t start = StartEffectPlugin(slot, duration, flags);
  // The start time is stored even when it is 0, but only a nonzero one sets the wait state.
  g_WaitStartTime[Level()] = start;
  if (start != 0) *in.waitState = kWaitTransition;
  return true;
}

// Deletes the level's layers at a priority when their replacement is pending.
void ReplaceAt(int32_t* pending, int32_t priority) {
  if (!*pending) return;
  int32_t position = 0;
  while (GraphicObject* old = FindObjectAtPriority(priority, &position)) {
    // The persistent motion has to let go of the layer before DeleteObject, since the call needs a
    // pointer to an object that still exists.
    if ((g_PendingFx & kPendingPersistentMotion) && g_PersistentGroupMotion) {
      g_PersistentGroupMotion->StopObjectMotions(old);
    }
    DeleteObject(old);
  }
  *pending = 0;
}

// Filled by position in the four show handlers, so the order of the fields matters. Part is -1
// where the command has no part operand, and x and y are read only when pivot is true.
struct NewLayer {
  int32_t id, file, part;
  bool background;
  bool pivot;
  float x, y;
};

// A background or character layer in place of the old ones of its kind.
bool ShowLayer(const NewLayer& n) {
  const int32_t level = Level();
  const int32_t base = level * kLevelPriorityStep;
  // A new layer of either kind removes the pending characters, but only a new background removes
  // the old background. After a transition that marked both, the first character shown clears the
  // old characters and their mark, a second one then stands beside it, and the old background
  // stays, still marked, until the next background.
  ReplaceAt(&g_ReplaceCharacterPending[level], base + kCharacterPriority);
  if (n.background) ReplaceAt(&g_ReplaceBackgroundPending[level], base + kBackgroundPriority);
  const char* name = GetFileNameEntry(n.file);
  const int32_t priority = base + (n.background ? kBackgroundPriority : kCharacterPriority);
  const uint32_t id = name ? CreateNamedObjectWithDef(name, n.part, priority, static_cast<uint32_t>(n.id), nullptr) : 0;
  GraphicObject* layer = id ? FindObjectById(static_cast<int32_t>(id)) : nullptr;
  // By now the old layers are gone, so a missing name or a failed creation leaves the place empty.
  // The script runs on and can tell from the 0 in the register.
  if (!layer) {
    g_ScriptRegister = 0;
    return true;
  }
  if (n.pivot) MoveObjectPivotTo(layer, n.x, n.y, 0);
  if (level == 0 && (g_PendingFx & kPendingPersistentMotion) && g_PersistentGroupMotion) ApplyKindGroupMotion(layer);
  if (n.background) {
    // The system data is written only the first time a background is seen, which spares a file
    // write on each later showing. Above level 0 the file is marked but nothing is written here,
    // and characters are only marked.
    if (!IsFileSeen(n.file)) {
      MarkFileSeen(n.file);
      if (level == 0) WriteSystemData();
    }
  } else {
    MarkFileSeen(n.file);
  }
  // This is the id that the creation call returned, not the one the script asked for.
  g_ScriptRegister = static_cast<int32_t>(id);
  return true;
}

// Passes id 0 and part -1, as the command carries only a file index.
bool Op_ShowBackground(ScriptInstruction& in) {
  return ShowLayer(NewLayer{0, in.args.RawInt(), -1, true, false, 0, 0});
}

bool Op_ShowBackgroundWithId(ScriptInstruction& in) {
  const int32_t id = Value(in);
  const int32_t file = in.args.RawInt();
  // The last operand is read inside the braces, which C++ evaluates from left to right and after
  // the two reads above. With parentheses and several reads the order would not be fixed.
  return ShowLayer(NewLayer{id, file, Value(in), true, false, 0, 0});
}

bool Op_ShowCharacter(ScriptInstruction& in) {
  const int32_t id = Value(in);
  const int32_t file = in.args.RawInt();
  return ShowLayer(NewLayer{id, file, Value(in), false, false, 0, 0});
}

bool Op_ShowCharacterAtPivot(ScriptInstruction& in) {
  const int32_t id = Value(in);
  const int32_t file = in.args.RawInt();
  const int32_t x = Value(in), y = Value(in);
  return ShowLayer(NewLayer{id, file, -1, false, true, static_cast<float>(x), static_cast<float>(y)});
}

// Moves one character, or every layer of priority 4, to a position code over
// the duration; with effects off they arrive at once.
bool Op_MoveCharacters(ScriptInstruction& in) {
  const int32_t id = Value(in);
  const int32_t code = Value(in);
  const int32_t duration = Value(in);
  // Any moves still held in the previous queue are dropped, not finished. The nothrow form leaves
  // the pointer null when memory runs out; the command then moves nothing and sets no wait.
  delete g_KindGroupMotion;
  g_KindGroupMotion = new (std::nothrow) CMotionQueue();
  CMotionQueue* q = g_KindGroupMotion;
  if (!q) return true;
  if (id == 0) {
    int32_t position = 0, track = 0;
    // Searches the plain character priority without a level base, so it finds the characters of
    // level 0. Each gets its own track number: three layers take tracks 0, 1 and 2.
    while (GraphicObject* layer = FindObjectAtPriority(kCharacterPriority, &position)) {
      q->AddMotionMoveTo(track++, layer, code, 0, 0, 0);
    }
  } else if (GraphicObject* layer = FindObjectById(id)) {
    q->AddMotionMoveTo(0, layer, code, 0, 0, 0);
  }
  // One time is used for both ends, so the span is exactly the duration: a start at 10000 with 500
  // ms ends at 10500.
  const int32_t now = static_cast<int32_t>(GetFrameTime());
  q->Start(now, now + duration);
  if (EffectsOn()) {
    *in.waitState = kWaitMotion;
  } else {
    q->UpdateMotionQueue(-1);
    *in.waitState = kWaitRedrawOnce;
  }
  return true;
}

bool Op_SetUpFrameBars(ScriptInstruction& in) {
  int32_t index[4];
  // The loop fixes the reading order. Four reads written as arguments of one call could run in any
  // order and swap the files.
  for (int32_t& i : index) i = in.args.RawInt();
  SetUpFrameBars(index[0], index[1], index[2], index[3]);
  return true;
}

bool Op_SetFrameBarsMode(ScriptInstruction& in) {
  int32_t mode;
  // Returning false stops the script, unlike the commands of group 0x8001, where Value turns a
  // failed operand into 0.
  if (!in.args.Int(mode)) return false;
  SetFrameBarsMode(mode);
  return true;
}

// Shows or hides the bars, at once for 0 ms; a change over time waits.
template <int Show>
bool Op_ShowFrameBars(ScriptInstruction& in) {
  int32_t duration;
  if (!in.args.Int(duration)) return false;
  if (duration == 0) {
    // No wait state is set on this path, nor when ShowFrameBarsTimed returns false; the script
    // then runs straight on.
    ShowFrameBars(Show);
  } else if (ShowFrameBarsTimed(Show, static_cast<int32_t>(GetFrameTime()), duration)) {
    *in.waitState = kWaitFrameBars;
  }
  return true;
}

// In each row the upper 16 bits are the group and the lowest byte is one more than the number of
// operands: Transition has three and ends in 04, ScreenEffect has five and ends in 06. The
// signature must list the operands in the order its handler reads them.
const OpcodeDef kTransitionOps[] = {
    {0x80010004, "Transition", "kind duration-ms flags", &Op_Transition},
    {0x80010B04, "TransitionAlias", "kind duration-ms flags", &Op_Transition},
    {0x80010102, "ShowBackground", "file-index:pic", &Op_ShowBackground},
    {0x80010104, "ShowBackgroundWithId", "id file-index:pic part", &Op_ShowBackgroundWithId},
    {0x80010204, "ShowCharacter", "id file-index:pic part", &Op_ShowCharacter},
    {0x80010304, "MoveCharacters", "layer-id position-code duration-ms", &Op_MoveCharacters},
    {0x80010404, "FadeFromColor", "type duration-ms colour", &Op_ColourFade<&BeginFadeFromColor>},
    {0x80010504, "FadeToColor", "type duration-ms colour", &Op_ColourFade<&BeginFadeToColor>},
    {0x80010604, "RuleTransition", "mask-file-index:pic? duration-ms flags", &Op_RuleTransition},
    {0x80010C04, "RuleTransitionAlias", "mask-file-index:pic? duration-ms flags", &Op_RuleTransition},
    {0x80010705, "ShowCharacterAtPivot", "id file-index:pic x y", &Op_ShowCharacterAtPivot},
    {0x80010804, "StarWipe", "colour duration-ms flags", &Op_StarWipe<kTransitionStarWipe>},
    {0x80010906, "ScreenEffect", "in-kind out-kind first-duration-ms second-duration-ms flags", &Op_ScreenEffect},
    {0x80010A04, "StarWipeAlt", "colour duration-ms flags", &Op_StarWipe<kTransitionStarWipeBack>},
    {0x80010D04, "PluginTransition", "plug-in-slot duration-ms flags", &Op_PluginTransition},
};

const OpcodeDef kFrameBarOps[] = {
    {0x80050005, "SetUpFrameBars", "file-index-1:pic? file-index-2:pic? file-index-3:pic? file-index-4:pic?",
     &Op_SetUpFrameBars},
    {0x80050102, "SetFrameBarsMode", "mode", &Op_SetFrameBarsMode},
    {0x80050202, "ShowFrameBars", "duration-ms", &Op_ShowFrameBars<1>},
    {0x80050302, "HideFrameBars", "duration-ms", &Op_ShowFrameBars<0>},
};

// Shares Op_Transition with the rows of group 0x8001, so a change to that handler changes this
// command too.
const OpcodeDef kTransitionAliasOps[] = {
    {0xFF010004, "TransitionAlias2", "kind duration-ms flags", &Op_Transition},
};

}  // namespace

// The calls are chained with &&, so the first group that fails keeps the later ones from being
// registered and the result is 0; 1 means all three went in.
int RegisterTransitionCommands() {
  return RegisterOpcodeGroup("transitions", kTransitionOps) && RegisterOpcodeGroup("frame bars", kFrameBarOps) &&
         RegisterOpcodeGroup("transition alias", kTransitionAliasOps);
}
