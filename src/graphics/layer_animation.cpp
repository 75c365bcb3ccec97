// ANM players: the command decoder, the tweens, the controllers that own a
// file and its players, and the run list that steps them once a frame.
#include "graphics/layer_animation.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/frame_clock.h"
#include "base/shared_routines.h"
#include "core/byte_io.h"
#include "graphics/graphic_pool.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/render_state.h"
#include "sound/sound_requests.h"
#include "system_data/settings.h"
#include "system_data/voice_table.h"

// Hooks start out null; each use below tests its pointer first and passes over a missing one.
AnimHooks g_AnimHooks = {};
// A stream waiting on flag i goes on once entry i is not 0.
int32_t g_AnimSyncFlags[kAnimSyncFlags] = {};
// Players are stepped in list order. A listed player points back to its entry through node, and
// the two must be set and cleared together.
AnimRunNode* g_AnimRunList = nullptr;

namespace {

constexpr float kTurn = 6.2831855f;
// As a float this is one step below half of kTurn, so exchanging the two constants shifts the last
// bits of the computed paths.
constexpr float kPi = 3.1415925f;
// Room for operands only; the op code is kept apart, so a command may have at most 19 words in
// all.
constexpr int kMaxCommandWords = 18;
// Commands decoded in one step at most: past this the frame simply ends.
constexpr int kMaxDecodesPerStep = 4096;
// Tweens count frames of this fixed length, not measured time: 60 steps count as 1.02 seconds.
constexpr int32_t kAnimFrameMs = 17;
constexpr int kMaxStepsPerPass = 16384;

// Relies on the tween statuses being numbered without a gap between these two. A tween status
// outside the range would not be stepped, nor closed by Start.
bool IsTween(uint32_t status) { return status >= kAnimTweenWait && status <= kAnimTweenViewRect; }

// A divisor of 0 means no scaling: 150 over 100 gives 1.5, 150 over 0 gives 150.
float Divided(int32_t n, int32_t d) {
  return d == 0 ? static_cast<float>(n) : static_cast<float>(n) / static_cast<float>(d);
}

// The division drops the remainder: 1000 ms gives 58 frames, and 16 ms gives 0, which makes the
// tween end in its first step.
float FramesOf(int32_t ms) { return ms > 0 ? static_cast<float>(ms / kAnimFrameMs) : 0.0f; }

int32_t Trunc(float v) {
  // Written as a negated range test so that NaN fails it too. Converting such a value to int32_t
  // would be undefined; it becomes 0 instead.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
  return static_cast<int32_t>(v);
}

int32_t Minus(int32_t a, int32_t b) {
  // Goes through unsigned so that an overflow wraps instead of being undefined.
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

// Sums channel by channel. Alpha and the colours wrap on overflow; waveC is a float here, although
// a tween's applied waveC is an integer.
void AddAnimDelta(AnimDelta* to, const AnimDelta& d) {
  to->x += d.x;
  to->y += d.y;
  to->alpha = static_cast<int32_t>(static_cast<uint32_t>(to->alpha) + static_cast<uint32_t>(d.alpha));
  to->rotX += d.rotX;
  to->rotY += d.rotY;
  to->rotZ += d.rotZ;
  to->zoomX += d.zoomX;
  to->zoomY += d.zoomY;
  to->red = static_cast<int32_t>(static_cast<uint32_t>(to->red) + static_cast<uint32_t>(d.red));
  to->green = static_cast<int32_t>(static_cast<uint32_t>(to->green) + static_cast<uint32_t>(d.green));
  to->blue = static_cast<int32_t>(static_cast<uint32_t>(to->blue) + static_cast<uint32_t>(d.blue));
  to->waveA += d.waveA;
  to->waveB += d.waveB;
  to->waveC += d.waveC;
}

// Relative 1, so that the running totals (and with them what save files
// keep) come back too.
void RevertAnimDelta(GraphicObject* o, const AnimDelta& d) {
  if (!o) return;
  MoveObject(o, d.x, d.y, 1);
  AddObjectAlpha(o, d.alpha, 1);
  AddObjectRotationXYZ(o, d.rotX, d.rotY, d.rotZ, 1);
  AddObjectZoomXY(o, d.zoomX, d.zoomY, 1);
  AddObjectColor(o, d.red, d.green, d.blue, 1);
  if (d.waveA != 0.0f || d.waveB != 0.0f || d.waveC != 0.0f) AddObjectWave(o, d.waveA, d.waveB, Trunc(d.waveC), 1);
}

// --- player ---------------------------------------------------------------

CAnimPlayer::CAnimPlayer(GraphicObject** ownerField, CAnimController* c, CAnimPlayer* prev)
    : previous(prev), owner(ownerField), controller(c) {
  // A new player goes in directly behind prev. Without a prev nothing links to it, and the caller
  // has to store it as the controller's first.
  if (prev) {
    next = prev->next;
    if (next) next->previous = this;
    prev->next = this;
  }
}

// Takes the player off the run list, so that RunAnimations cannot reach a deleted one. Its
// neighbours are not relinked here; RemovePlayer calls Unlink for that before deleting.
CAnimPlayer::~CAnimPlayer() { RemoveAnimRunNode(this); }

void CAnimPlayer::Start(uint32_t base, uint32_t stream, AnimData* d) {
  // A tween cut short is closed first, so that what it has already done to the layer gets into the
  // controller's totals.
  if (IsTween(status)) Finish();
  command = restart = stream;
  // Jumps count from jumpBase. Without a base they count from the stream's own start; a fork
  // passes the base of the stream it came from.
  jumpBase = base ? base : stream;
  data = d;
  status = kAnimDecode;
  paused = 0;
  // A player already on the run list keeps its place there.
  if (!node) AddAnimRunNode(this);
}

CAnimPlayer* CAnimPlayer::GetNext() {
  // The constructor links the new player in, so its pointer is not stored here. If memory runs
  // out, next stays null and null is returned.
  if (!next) new (std::nothrow) CAnimPlayer(owner, controller, this);
  return next;
}

// Closes the current tween. applied holds what it has changed so far, undo the change that would
// take back this player's closed tweens: after a move of +100, undo.x goes from 0 to -100.
// Clearing applied lets the next tween measure from zero.
void CAnimPlayer::CommitAnimTween() {
  undo.x -= applied.x;
  undo.y -= applied.y;
  undo.alpha = Minus(undo.alpha, applied.alpha);
  undo.rotX -= applied.rotX;
  undo.rotY -= applied.rotY;
  undo.rotZ -= applied.rotZ;
  undo.zoomX -= applied.zoomX;
  undo.zoomY -= applied.zoomY;
  undo.red = Minus(undo.red, applied.red);
  undo.green = Minus(undo.green, applied.green);
  undo.blue = Minus(undo.blue, applied.blue);
  undo.waveA -= applied.waveA;
  undo.waveB -= applied.waveB;
  undo.waveC -= static_cast<float>(applied.waveC);
  applied = {};
  counter = 0;
}

void CAnimPlayer::Finish() {
  CommitAnimTween();
  // The player may be deleted next, so its undo sum moves to the controller, where Stop can still
  // use it.
  if (controller) AddAnimDelta(&controller->totals, undo);
  undo = {};
  status = kAnimDecode;
  paused = 0;
  waitingFor = nullptr;
}

void CAnimPlayer::Unlink() {
  if (previous) previous->next = next;
  if (next) next->previous = previous;
  // Must come before next is cleared, since first takes over that pointer.
  if (controller && controller->first == this) controller->first = next;
  previous = next = nullptr;
  Finish();
}

void CAnimPlayer::NotifyControl() {
  switch (callbackType) {
    case kAnimCallbackButtonNormal:
    case kAnimCallbackScrollEntryNormal:
    case kAnimCallbackListEntryNormal:
    case kAnimCallbackButtonHover:
    case kAnimCallbackScrollEntryHover:
    case kAnimCallbackListEntryHover:
      // Only the button, scroll entry and list entry callbacks reach the hook; players with
      // another callback type are just released.
      if (control && g_AnimHooks.notifyControl) g_AnimHooks.notifyControl(callbackType, control, controlData);
      break;
    default: break;
  }
  // Cleared in every case: Step does nothing while this is set, and the loop in EndAnimPlayer ends
  // only because each player told stops matching.
  waitingFor = nullptr;
}

// Copies the state of the stream but not its links, node, owner or waitingFor. The first ones come
// from the constructor and AddAnimRunNode; CAnimController::CopyFrom maps waitingFor afterwards. d
// must be the data of the copy's own controller.
void CAnimPlayer::CopyFrom(const CAnimPlayer& s, AnimData* d) {
  command = s.command;
  jumpBase = s.jumpBase;
  restart = s.restart;
  status = s.status;
  data = d;
  for (int i = 0; i < 6; ++i) p[i] = s.p[i];
  length = s.length;
  counter = s.counter;
  frameTime = s.frameTime;
  applied = s.applied;
  undo = s.undo;
  paused = s.paused;
  callbackType = s.callbackType;
  controlData = s.controlData;
  // The control belongs to the source's layer.
  control = nullptr;
}

uint32_t CAnimPlayer::Step() {
  if (paused || waitingFor) return kAnimNotRunning;
  // Commands that cost no frame return kAnimDecode and so are run one after another within this
  // step.
  for (int n = 0; status == kAnimDecode; ++n) {
    if (n == kMaxDecodesPerStep) {
      status = kAnimFrameDone;
      break;
    }
    status = DecodeAnimCommand();
  }
  // Kept before the tween step, which may turn the status back into kAnimDecode. RunAnimations
  // acts on the status seen here.
  const uint32_t seen = status;
  StepAnimTween();
  // A tween or wait has just ended, so its changes are booked before the next command is decoded.
  if (status == kAnimDecode) CommitAnimTween();
  return seen;
}

namespace {

struct Command {
  uint32_t op;
  int32_t a[kMaxCommandWords];
  // File offset of the command after this one.
  uint32_t next;
};

// The command at the offset, its operands and where the next one starts;
// false past the end of the file (read as the end of the stream).
bool ReadCommand(const AnimData* data, uint32_t at, Command* c) {
  // Offset 0 stands for no stream, so a player started at 0 ends in its first step.
  if (!data || !data->file || at == 0) return false;
  ByteReader r(*data->file);
  if (!r.Seek(at) || !r.U32(c->op)) return false;
  const uint32_t words = AnimCommandWords(c->op);
  // A word count of 0 ends the stream. The count includes the op code, and all operands are
  // checked against the file at once, so the reads below cannot run short.
  if (words == 0 || !r.Has(static_cast<size_t>(words - 1) * 4)) return false;
  for (uint32_t i = 0; i + 1 < words; ++i) r.I32(c->a[i]);
  // A command of 4 words at offset 100 has 3 operands and is followed by one at 116.
  c->next = at + words * 4;
  return true;
}

const char* SlotName(const AnimData* data, int32_t slot) {
  // The unsigned cast makes one test refuse both negative and too large slots: -1 becomes
  // 4294967295.
  if (!data || static_cast<uint32_t>(slot) >= kAnimImageSlots || !data->imageNames[slot][0]) return nullptr;
  return data->imageNames[slot];
}

const GraphicImage* SlotImage(const AnimData* data, int32_t slot) {
  if (!data || static_cast<uint32_t>(slot) >= kAnimImageSlots) return nullptr;
  return data->images[slot];
}

void PlayVoiceCommand(const char* name) {
  int32_t id = 0;
  const int32_t v = LookupVoiceVolume(name, &id);
  // A looked-up volume of 0 leaves here, before any voice that is playing gets stopped.
  if (v == 0) return;
  switch (GetNextMessageVoiceAction()) {
    case kVoiceActionStop: StopVoice(0, kAllVoices); break;
    case kVoiceActionFade: StopVoice(1000, kAllVoices); break;
    default: break;
  }
  // Multiplied in 64 bits before dividing, so the product cannot overflow. A v of half kFullVolume
  // halves g_VoiceVolume.
  const int32_t volume = static_cast<int32_t>(static_cast<int64_t>(g_VoiceVolume) * v / kFullVolume);
  if (g_AnimHooks.playVoice) g_AnimHooks.playVoice(name, kCentrePan, id, volume);
}

// The bits of a[0] choose which values are written. These changes enter neither applied nor undo,
// so Stop does not take them back.
void ImmediateSet(GraphicObject* o, const int32_t* a) {
  const uint32_t flags = static_cast<uint32_t>(a[0]);
  const float m = static_cast<float>(a[14]);
  // a[14] is one divisor shared by position, zoom and rotation: 150 with 100 gives 1.5. Alpha,
  // colour and source offset are used undivided.
  auto divided = [&](int32_t v) { return m == 0.0f ? static_cast<float>(v) : static_cast<float>(v) / m; };
  // With both position bits up, the absolute position wins and the move is left out.
  if (flags & 0x1) {
    SetObjectPosition(o, divided(a[1]), divided(a[2]), 0);
  } else if (flags & 0x2) {
    MoveObject(o, divided(a[1]), divided(a[2]), 0);
  }
  if (flags & 0x4) SetObjectZoomXY(o, divided(a[3]), divided(a[4]), 0);
  if (flags & 0x8) SetObjectRotationXYZ(o, divided(a[5]), divided(a[6]), divided(a[7]), 0);
  if (flags & 0x10) SetObjectAlpha(o, a[8], 0);
  if (flags & 0x20) SetObjectColor(o, a[9], a[10], a[11], 0);
  if (flags & 0x40) SetObjectSourceOffset(o, a[12], a[13], 0);
}

// Starts a tween of the type over the time given; the stream goes on after
// the command once the tween ends.
AnimStatus BeginTween(CAnimPlayer& pl, const Command& c, uint32_t type, int32_t ms) {
  // The stream position moves on at once, so a tween must have everything it needs in p, length
  // and counter; its operands are not read again.
  pl.command = c.next;
  pl.length = FramesOf(ms);
  pl.counter = 0;
  return type;
}

// The zoom tweens belong to the device back-end; the software one passes
// over them without spending a frame.
AnimStatus PassDeviceOnly(CAnimPlayer& pl, const Command& c) {
  pl.command = c.next;
  return kAnimDecode;
}

// The stream itself: its end, jumps, forks, the commands that only spend a
// frame, the hold and the commands that delete.
bool DecodeFlowCommand(CAnimPlayer& pl, const Command& c, AnimStatus* status) {
  const int32_t* a = c.a;
  switch (c.op) {
    case kAnimOpEnd:
    case kAnimOpEndAlt:
    case kAnimOpEndAltWord: *status = kAnimStreamEnded; return true;
    case kAnimOpJump:
      // The operand counts from jumpBase, not from this command: base 200 and operand 48 lead to
      // 248. The jump ends the frame, so a stream that loops by jumps still gives up control.
      pl.command = pl.jumpBase + static_cast<uint32_t>(a[0]);
      *status = kAnimFrameDone;
      return true;
    case kAnimOpRestart:
      pl.command = pl.restart;
      *status = kAnimFrameDone;
      return true;
    case kAnimOpRandomJump:
      // a[0] acts as a percentage: 30 takes the jump in about 30 of 100 draws, otherwise the
      // stream goes on with the next command.
      pl.command = RandomInt(100) < a[0] ? pl.jumpBase + static_cast<uint32_t>(a[1]) : c.next;
      *status = kAnimFrameDone;
      return true;
    case kAnimOpFork:
    case kAnimOpForkNoFrame:
      // The fork keeps this stream's jump base. Its player goes to the tail of the run list
      // unvisited, so it normally takes its first step in the same pass.
      if (pl.controller) pl.controller->Fork(pl.jumpBase, pl.jumpBase + static_cast<uint32_t>(a[0]));
      pl.command = c.next;
      *status = c.op == kAnimOpFork ? kAnimFrameDone : kAnimDecode;
      return true;
    case kAnimOpNop:
    case kAnimOpNopB:
    case kAnimOpNopC:
    case kAnimOpNopWord:
    case kAnimOpSkip:
      pl.command = c.next;
      *status = kAnimFrameDone;
      return true;
    case kAnimOpNopNoFrame:
      pl.command = c.next;
      *status = kAnimDecode;
      return true;
    case kAnimOpDeleteObject: *status = kAnimDeleteObject; return true;
    case kAnimOpDeleteChildren:
      // Moves on first, because RunAnimations sets the status back to kAnimDecode and the next
      // pass reads from here.
      pl.command = c.next;
      *status = kAnimDeleteChildren;
      return true;
    case kAnimOpHold: *status = kAnimHolding; return true;
    default: return false;
  }
}

// The waits: for a time, for the layer to be shown, for the next frame, for
// a sync flag.
bool DecodeWaitCommand(CAnimPlayer& pl, const Command& c, const GraphicObject* o, AnimStatus* status) {
  const int32_t* a = c.a;
  switch (c.op) {
    case kAnimOpWait: *status = BeginTween(pl, c, kAnimTweenWait, a[0]); return true;
    case kAnimOpWaitShown: {
      pl.command = c.next;
      // Both bits must be up. A layer already shown goes straight on without spending a frame.
      const uint32_t shown = kStateBitShown | kStateBitGroupShown;
      *status = o && (o->current.bits & shown) == shown ? kAnimDecode : kAnimWaitShown;
      return true;
    }
    case kAnimOpFrameWait:
      // The wait lasts until the frame time differs from this value. The status lies in the tween
      // range, but StepWaitStatus handles it before any frame is counted.
      pl.frameTime = GetFrameTime();
      pl.command = c.next;
      pl.length = 0;
      pl.counter = 0;
      *status = kAnimTweenFrameWait;
      return true;
    case kAnimOpSyncWait: {
      pl.command = c.next;
      // The index is kept in applied so that StepWaitStatus can test the flag on each later step;
      // the commit that follows the wait clears it.
      pl.applied.syncIndex = a[0];
      const bool set = static_cast<uint32_t>(a[0]) < kAnimSyncFlags && g_AnimSyncFlags[a[0]] != 0;
      *status = set ? kAnimDecode : kAnimWaitSync;
      return true;
    }
    default: return false;
  }
}

// The changes made to the layer at once: its image, its children, its
// shown bit, its source offset and the set of values.
bool DecodeLayerCommand(CAnimPlayer& pl, const Command& c, GraphicObject* o, AnimStatus* status) {
  const int32_t* a = c.a;
  // The forms ending in NoFrame do the same work but return kAnimDecode, so several changes can
  // land in one frame.
  switch (c.op) {
    case kAnimOpCopyImage:
    case kAnimOpCopyImageNoFrame:
      CopyIntoObjectImage(o, a[1], a[2], a[3], a[4], a[5], a[6], SlotImage(pl.data, a[0]));
      pl.command = c.next;
      *status = c.op == kAnimOpCopyImage ? kAnimFrameDone : kAnimDecode;
      return true;
    case kAnimOpBlendImage:
    case kAnimOpBlendImageNoFrame:
      BlendIntoObjectImage(o, a[1], a[2], a[3], a[4], a[5], a[6], SlotImage(pl.data, a[0]), a[7]);
      pl.command = c.next;
      *status = c.op == kAnimOpBlendImage ? kAnimFrameDone : kAnimDecode;
      return true;
    case kAnimOpCreateChild:
    case kAnimOpCreateChildNoFrame:
      // An empty or invalid slot creates no child, yet the stream goes on as usual.
      if (const char* name = SlotName(pl.data, a[0])) CreateChildObject(o, name, a[1]);
      pl.command = c.next;
      *status = c.op == kAnimOpCreateChild ? kAnimFrameDone : kAnimDecode;
      return true;
    case kAnimOpShow:
      SetObjectStateBits(o, a[0], kStateBitShown);
      pl.command = c.next;
      *status = kAnimFrameDone;
      return true;
    case kAnimOpSourceOffset:
      SetObjectSourceOffset(o, a[0], a[1], 1);
      pl.command = c.next;
      *status = kAnimFrameDone;
      return true;
    case kAnimOpSet:
      ImmediateSet(o, a);
      pl.command = c.next;
      *status = kAnimFrameDone;
      return true;
    default: return false;
  }
}

// Sound effects, voices and music named by the file's image slots.
bool DecodeSoundCommand(CAnimPlayer& pl, const Command& c, AnimStatus* status) {
  const int32_t* a = c.a;
  // A missing name or hook makes no sound, but the command still moves the stream on and spends
  // its frame.
  switch (c.op) {
    case kAnimOpSound:
    case kAnimOpSoundGroup1:
      if (const char* name = SlotName(pl.data, a[0]); name && g_AnimHooks.playSoundEffectFile) {
        g_AnimHooks.playSoundEffectFile(name, c.op == kAnimOpSoundGroup1 ? 1 : 0);
      }
      break;
    case kAnimOpVoice:
      if (const char* name = SlotName(pl.data, a[0])) PlayVoiceCommand(name);
      break;
    case kAnimOpSecondVoice:
      // Unlike PlayVoiceCommand, this looks up no volume and stops no other voice.
      if (const char* name = SlotName(pl.data, a[0]); name && g_AnimHooks.playVoice) {
        g_AnimHooks.playVoice(name, kCentrePan, -2, g_SecondVoiceVolume);
      }
      break;
    case kAnimOpBgm:
      if (const char* name = SlotName(pl.data, a[0]); name && g_AnimHooks.playBgmFile) {
        g_AnimHooks.playBgmFile(name, a[1], a[2]);
      }
      break;
    default: return false;
  }
  pl.command = c.next;
  *status = kAnimFrameDone;
  return true;
}

// The tweens that move the layer along a path.
bool DecodePathCommand(CAnimPlayer& pl, const Command& c, AnimStatus* status) {
  const int32_t* a = c.a;
  float* p = pl.p;
  switch (c.op) {
    case kAnimOpMoveBy:
      p[0] = static_cast<float>(a[0]);
      p[1] = static_cast<float>(a[1]);
      *status = BeginTween(pl, c, kAnimTweenMove, a[2]);
      return true;
    case kAnimOpMoveByDivided:
      // The divisor allows distances finer than a pixel: 255 over 10 moves by 25.5.
      p[0] = Divided(a[0], a[2]);
      p[1] = Divided(a[1], a[2]);
      *status = BeginTween(pl, c, kAnimTweenMove, a[3]);
      return true;
    case kAnimOpAccelMove: {
      for (int i = 0; i < 4; ++i) p[i] = static_cast<float>(a[i]);
      const float T = static_cast<float>(a[4]) / 1000.0f;
      // p[0], p[1] are speeds and p[2], p[3] accelerations per second; p[4], p[5] keep the
      // distance after the full time. Speed 100 and acceleration 50 over 2000 ms give 2 * (100 +
      // 50 * 2 / 2) = 300.
      p[4] = T * (p[0] + p[2] * T / 2.0f);
      p[5] = T * (p[1] + p[3] * T / 2.0f);
      *status = BeginTween(pl, c, kAnimTweenAccelMove, a[4]);
      return true;
    }
    case kAnimOpTurnAbout: {
      // The operands give the centre as seen from the layer; negated, they are the layer as seen
      // from the centre, the vector that gets turned.
      p[0] = -static_cast<float>(a[0]);
      p[1] = -static_cast<float>(a[1]);
      p[2] = static_cast<float>(a[2]);
      const float r = p[2] * 2.0f * kPi / 360.0f;
      // The turned vector minus the original one is the distance moved at the end. A centre at
      // (100, 0) and 90 degrees give p = (-100, 0) and an end of about (100, 100).
      p[4] = p[0] * std::cos(r) + p[1] * std::sin(r) - p[0];
      p[5] = p[1] * std::cos(r) - p[0] * std::sin(r) - p[1];
      *status = BeginTween(pl, c, kAnimTweenTurnAbout, a[3]);
      return true;
    }
    case kAnimOpShake:
      for (int i = 0; i < 5; ++i) p[i] = static_cast<float>(a[i]);
      *status = BeginTween(pl, c, kAnimTweenShake, a[5]);
      return true;
    case kAnimOpMoveWithSpeed: {
      const float h = static_cast<float>(a[4]) / 1000.0f;
      p[0] = static_cast<float>(a[2]);
      p[1] = static_cast<float>(a[3]);
      // Finds the acceleration that covers the stated distance from the stated starting speed.
      // Distance 300, speed 100 and 2 seconds give (150 - 100) * 2 / 2 = 50. A time of 0 would
      // divide by zero; that tween ends in its first step at p[4], p[5] anyway.
      p[2] = h > 0.0f ? (static_cast<float>(a[0]) / h - p[0]) * 2.0f / h : 0.0f;
      p[3] = h > 0.0f ? (static_cast<float>(a[1]) / h - p[1]) * 2.0f / h : 0.0f;
      p[4] = static_cast<float>(a[0]);
      p[5] = static_cast<float>(a[1]);
      *status = BeginTween(pl, c, kAnimTweenMoveWithSpeed, a[4]);
      return true;
    }
    case kAnimOpOrbit:
      p[0] = -static_cast<float>(a[0]);
      p[1] = -static_cast<float>(a[1]);
      // a[4] adds whole turns to the angle: 2 adds 720 degrees.
      p[2] = VectorAngleDegrees(p[0], p[1], static_cast<float>(a[2]), static_cast<float>(a[3])) +
             360.0f * static_cast<float>(a[4]);
      p[3] = static_cast<float>(a[2]);
      p[4] = static_cast<float>(a[3]);
      *status = BeginTween(pl, c, kAnimTweenOrbit, a[5]);
      return true;
    case kAnimOpQuadBezier:
      // The curve starts at the layer's present place, taken as (0, 0). p[0], p[1] are its end and
      // p[2], p[3] the control point.
      for (int i = 0; i < 4; ++i) p[i] = static_cast<float>(a[i]);
      *status = BeginTween(pl, c, kAnimTweenQuadBezier, a[4]);
      return true;
    case kAnimOpCubicBezier:
      // The end point comes first, then the first and the second control point.
      for (int i = 0; i < 6; ++i) p[i] = static_cast<float>(a[i]);
      *status = BeginTween(pl, c, kAnimTweenCubicBezier, a[6]);
      return true;
    default: return false;
  }
}

// The tweens that zoom or rotate the layer.
bool DecodeTransformCommand(CAnimPlayer& pl, const Command& c, GraphicObject* o, AnimStatus* status) {
  const int32_t* a = c.a;
  float* p = pl.p;
  switch (c.op) {
    case kAnimOpZoom:
      if (IsSoftwareBackend()) {
        *status = PassDeviceOnly(pl, c);
        return true;
      }
      p[0] = static_cast<float>(a[0]);
      *status = BeginTween(pl, c, kAnimTweenZoom, a[1]);
      return true;
    case kAnimOpZoomByArea: {
      if (IsSoftwareBackend()) {
        *status = PassDeviceOnly(pl, c);
        return true;
      }
      const float z0 = GetObjectZoom(o);
      p[0] = Divided(a[0], a[1]);
      // Prepares a zoom whose square grows evenly: p[1] is the starting square, p[2] the
      // difference to the final one. From zoom 1 with a change of 1 they are 1 and 3, so halfway
      // the change is sqrt(2.5) - 1, about 0.58.
      p[1] = z0 * z0;
      p[2] = (z0 + p[0]) * (z0 + p[0]) - p[1];
      p[3] = z0;
      *status = BeginTween(pl, c, kAnimTweenZoomByArea, a[2]);
      return true;
    }
    case kAnimOpZoomX:
    case kAnimOpZoomY:
      if (IsSoftwareBackend()) {
        *status = PassDeviceOnly(pl, c);
        return true;
      }
      p[0] = Divided(a[0], a[1]);
      *status = BeginTween(pl, c, c.op == kAnimOpZoomX ? kAnimTweenZoomX : kAnimTweenZoomY, a[2]);
      return true;
    case kAnimOpZoomXY:
      if (IsSoftwareBackend()) {
        *status = PassDeviceOnly(pl, c);
        return true;
      }
      p[0] = Divided(a[0], a[2]);
      p[1] = Divided(a[1], a[2]);
      *status = BeginTween(pl, c, kAnimTweenZoomXY, a[3]);
      return true;
    case kAnimOpRotateZ:
      p[0] = static_cast<float>(a[0]);
      *status = BeginTween(pl, c, kAnimTweenRotateZ, a[1]);
      return true;
    case kAnimOpRotateXYZ:
      for (int i = 0; i < 3; ++i) p[i] = static_cast<float>(a[i]);
      *status = BeginTween(pl, c, kAnimTweenRotateXYZ, a[3]);
      return true;
    default: return false;
  }
}

// The tweens of the layer's look: its alpha, tint, wave and view rectangle.
bool DecodeLookCommand(CAnimPlayer& pl, const Command& c, AnimStatus* status) {
  const int32_t* a = c.a;
  float* p = pl.p;
  switch (c.op) {
    case kAnimOpAlpha:
      p[0] = static_cast<float>(a[0]);
      *status = BeginTween(pl, c, kAnimTweenAlpha, a[1]);
      return true;
    case kAnimOpTint:
      for (int i = 0; i < 3; ++i) p[i] = static_cast<float>(a[i]);
      *status = BeginTween(pl, c, kAnimTweenTint, a[3]);
      return true;
    case kAnimOpWave:
      p[0] = static_cast<float>(a[0]);
      // Only the second wave value has a divisor; the first and third are taken as whole numbers.
      p[1] = Divided(a[1], a[2]);
      p[2] = static_cast<float>(a[3]);
      *status = BeginTween(pl, c, kAnimTweenWave, a[4]);
      return true;
    case kAnimOpViewRect:
      for (int i = 0; i < 4; ++i) p[i] = static_cast<float>(a[i]);
      *status = BeginTween(pl, c, kAnimTweenViewRect, a[4]);
      return true;
    default: return false;
  }
}

}  // namespace

uint32_t CAnimPlayer::DecodeAnimCommand() {
  // Starts zeroed, so operands that a command does not have read as 0.
  Command c{};
  if (!ReadCommand(data, command, &c)) return kAnimStreamEnded;
  GraphicObject* o = owner ? *owner : nullptr;
  AnimStatus status = kAnimStreamEnded;
  // The groups are tried in turn. One that does not know the op code returns false without
  // touching the player, so the order does not change the result.
  if (DecodeFlowCommand(*this, c, &status) || DecodeWaitCommand(*this, c, o, &status) ||
      DecodeLayerCommand(*this, c, o, &status) || DecodeSoundCommand(*this, c, &status) ||
      DecodePathCommand(*this, c, &status) || DecodeTransformCommand(*this, c, o, &status) ||
      DecodeLookCommand(*this, c, &status)) {
    return status;
  }
  // An unknown command ends the stream.
  return kAnimStreamEnded;
}

namespace {

// Where a counting tween is this frame: its fraction, whether it ends, and
// the time since it began in seconds.
struct TweenStep {
  float c;
  bool done;
  float T;
};

// x and y are distances from where the tween began, and only the difference to what was already
// applied is sent: going from 20 to 30 moves by 10. So tweens of several players on one layer add
// up instead of overwriting each other.
void MoveTo(CAnimPlayer& pl, GraphicObject* o, float x, float y) {
  MoveObject(o, x - pl.applied.x, y - pl.applied.y, 1);
  pl.applied.x = x;
  pl.applied.y = y;
}

void ZoomTo(CAnimPlayer& pl, GraphicObject* o, float x, float y) {
  // The same difference scheme as in MoveTo, with changes of zoom; applied must be updated after
  // each call or the next step would count this change twice.
  AddObjectZoomXY(o, x - pl.applied.zoomX, y - pl.applied.zoomY, 1);
  pl.applied.zoomX = x;
  pl.applied.zoomY = y;
}

void RotateTo(CAnimPlayer& pl, GraphicObject* o, float x, float y, float z) {
  AddObjectRotationXYZ(o, x - pl.applied.rotX, y - pl.applied.rotY, z - pl.applied.rotZ, 1);
  pl.applied.rotX = x;
  pl.applied.rotY = y;
  pl.applied.rotZ = z;
}

void Turn(const float* p, float degrees, float* x, float* y) {
  // Turns the vector p about its centre and subtracts p, which leaves the distance from the start:
  // 0 degrees gives (0, 0).
  const float r = degrees * kTurn / 360.0f;
  *x = p[0] * std::cos(r) + p[1] * std::sin(r) - p[0];
  *y = p[1] * std::cos(r) - p[0] * std::sin(r) - p[1];
}

// The statuses that count no frames: a frame's end, the waits for the
// layer shown, a sync flag or the next frame. True when the status was one
// of them (or no tween at all).
bool StepWaitStatus(CAnimPlayer& pl, const GraphicObject* o) {
  if (pl.status == kAnimFrameDone) {
    // Set back here, so the next step decodes again and the command costs exactly one frame.
    pl.status = kAnimDecode;
    return true;
  }
  if (pl.status == kAnimWaitShown) {
    const uint32_t shown = kStateBitShown | kStateBitGroupShown;
    if (o && (o->current.bits & shown) == shown) pl.status = kAnimDecode;
    return true;
  }
  if (pl.status == kAnimWaitSync) {
    const int32_t i = pl.applied.syncIndex;
    if (static_cast<uint32_t>(i) < kAnimSyncFlags && g_AnimSyncFlags[i]) pl.status = kAnimDecode;
    return true;
  }
  // Ended, holding and deleting streams leave here unchanged, so nothing more is decoded until
  // their status is set from outside.
  if (!IsTween(pl.status)) return true;
  if (pl.status == kAnimTweenFrameWait) {
    // Steps made while the frame time is still the same do not end this wait.
    if (GetFrameTime() != pl.frameTime) pl.status = kAnimDecode;
    return true;
  }
  return false;
}

bool StepPathTween(CAnimPlayer& pl, GraphicObject* o, const TweenStep& s) {
  const float* p = pl.p;
  const float c = s.c;
  const bool done = s.done;
  const float T = s.T;
  auto move = [&](float x, float y) { MoveTo(pl, o, x, y); };
  switch (pl.status) {
    case kAnimTweenMove: done ? move(p[0], p[1]) : move(c * p[0], c * p[1]); return true;
    case kAnimTweenAccelMove:
    case kAnimTweenMoveWithSpeed:
      // The last step lands on the stored end. The formula alone would fall short, because 2000 ms
      // runs for 117 frames, which T counts as 1.989 seconds.
      done ? move(p[4], p[5]) : move(T * (p[0] + p[2] * T / 2.0f), T * (p[1] + p[3] * T / 2.0f));
      return true;
    case kAnimTweenTurnAbout:
    case kAnimTweenOrbit: {
      if (done) {
        // The two kinds keep their end in different places: the turn in p[4], p[5], the orbit in
        // p[3], p[4].
        pl.status == kAnimTweenTurnAbout ? move(p[4], p[5]) : move(p[3], p[4]);
        return true;
      }
      float x, y;
      Turn(p, c * p[2], &x, &y);
      move(x, y);
      return true;
    }
    case kAnimTweenShake: {
      if (done) {
        // A shake ends where it began, so it leaves nothing to undo.
        move(0.0f, 0.0f);
        return true;
      }
      // The swing starts at p[0] and shrinks by p[2] a second. p[1] sets its speed: 500 gives half
      // a wave a second.
      const float r = std::sin(p[1] * T * kPi / 500.0f) * (p[0] - p[2] * T);
      // The direction starts at p[3] degrees and turns by p[4] degrees a second. A p[4] of -1
      // means a new random direction on every step instead.
      const float d = p[4] != -1.0f ? (p[3] + p[4] * T) * kTurn / 360.0f
                                    : static_cast<float>(EngineRand()) * kTurn / static_cast<float>(kEngineRandMax);
      move(r * std::cos(d), -r * std::sin(d));
      return true;
    }
    case kAnimTweenQuadBezier:
      if (done) {
        move(p[0], p[1]);
      } else {
        // The curve's starting term is zero and drops out. With the control point at 100 and the
        // end at 0, half time gives 0.5 * (0.5 * 2 * 100) = 50.
        move(c * ((1.0f - c) * 2.0f * p[2] + c * p[0]), c * ((1.0f - c) * 2.0f * p[3] + c * p[1]));
      }
      return true;
    case kAnimTweenCubicBezier: {
      if (done) {
        move(p[0], p[1]);
        return true;
      }
      const float u = 1.0f - c;
      // At half time the two control points weigh 0.375 each and the end 0.125; the start is (0,
      // 0) and adds nothing.
      move(3.0f * c * u * u * p[2] + 3.0f * c * c * u * p[4] + c * c * c * p[0],
           3.0f * c * u * u * p[3] + 3.0f * c * c * u * p[5] + c * c * c * p[1]);
      return true;
    }
    default: return false;
  }
}

bool StepTransformTween(CAnimPlayer& pl, GraphicObject* o, const TweenStep& s) {
  const float* p = pl.p;
  const float c = s.c;
  const bool done = s.done;
  auto zoom = [&](float x, float y) { ZoomTo(pl, o, x, y); };
  auto rotate = [&](float x, float y, float z) { RotateTo(pl, o, x, y, z); };
  switch (pl.status) {
    case kAnimTweenZoom: {
      const float z = done ? p[0] : c * p[0];
      zoom(z, z);
      return true;
    }
    // Passing back the applied x and y makes their differences zero, so only z turns.
    case kAnimTweenRotateZ: rotate(pl.applied.rotX, pl.applied.rotY, done ? p[0] : c * p[0]); return true;
    case kAnimTweenRotateXYZ: done ? rotate(p[0], p[1], p[2]) : rotate(c * p[0], c * p[1], c * p[2]); return true;
    case kAnimTweenZoomByArea: {
      // Under the root is a blend of two squares, so it does not go below zero other than by
      // rounding. p[3] is the starting zoom, subtracted because ZoomTo takes the change.
      const float z = done ? p[0] : std::sqrt(p[1] + c * p[2]) - p[3];
      zoom(z, z);
      return true;
    }
    case kAnimTweenZoomX: zoom(done ? p[0] : c * p[0], pl.applied.zoomY); return true;
    case kAnimTweenZoomY: zoom(pl.applied.zoomX, done ? p[0] : c * p[0]); return true;
    case kAnimTweenZoomXY: done ? zoom(p[0], p[1]) : zoom(c * p[0], c * p[1]); return true;
    default: return false;
  }
}

bool StepLookTween(CAnimPlayer& pl, GraphicObject* o, const TweenStep& s) {
  const float* p = pl.p;
  AnimApplied& applied = pl.applied;
  const float c = s.c;
  const bool done = s.done;
  switch (pl.status) {
    case kAnimTweenAlpha: {
      // The whole value is cut to an integer before the difference is taken, so rounding does not
      // build up: 10 over 4 frames passes 2, 5, 7, 10 and adds 2, 3, 2, 3.
      const int32_t v = Trunc(done ? p[0] : c * p[0]);
      AddObjectAlpha(o, Minus(v, applied.alpha), 1);
      applied.alpha = v;
      return true;
    }
    case kAnimTweenTint: {
      const float k = done ? 1.0f : c;
      const int32_t r = Trunc(k * p[0]), g = Trunc(k * p[1]), b = Trunc(k * p[2]);
      AddObjectColor(o, Minus(r, applied.red), Minus(g, applied.green), Minus(b, applied.blue), 1);
      applied.red = r;
      applied.green = g;
      applied.blue = b;
      return true;
    }
    case kAnimTweenWave: {
      const float k = done ? 1.0f : c;
      const float wa = k * p[0], wb = k * p[1];
      const int32_t wc = Trunc(k * p[2]);
      AddObjectWave(o, wa - applied.waveA, wb - applied.waveB, Minus(wc, applied.waveC), 1);
      applied.waveA = wa;
      applied.waveB = wb;
      applied.waveC = wc;
      return true;
    }
    case kAnimTweenViewRect: {
      const float k = done ? 1.0f : c;
      int32_t v[4];
      // The four values change by cut totals as alpha does, but CommitAnimTween has no undo for
      // them.
      for (int i = 0; i < 4; ++i) v[i] = Trunc(k * p[i]);
      AddObjectViewRect(o,
                        ObjectRect{Minus(v[0], applied.view[0]), Minus(v[1], applied.view[1]),
                                   Minus(v[2], applied.view[2]), Minus(v[3], applied.view[3])},
                        1);
      for (int i = 0; i < 4; ++i) applied.view[i] = v[i];
      return true;
    }
    default: return false;
  }
}

}  // namespace

void CAnimPlayer::StepAnimTween() {
  GraphicObject* o = owner ? *owner : nullptr;
  if (StepWaitStatus(*this, o)) return;
  // Counted before use, so the first step already shows one frame of change.
  counter += 1.0f;
  // A length of 0 gives a fraction of 1 at once, so the tween jumps to its end. This also avoids a
  // division by zero.
  const float c = length > 0.0f ? counter / length : 1.0f;
  const TweenStep s{c, c >= 1.0f, counter * static_cast<float>(kAnimFrameMs) / 1000.0f};
  // A plain wait tween changes nothing while it counts.
  if (!StepPathTween(*this, o, s) && !StepTransformTween(*this, o, s)) StepLookTween(*this, o, s);
  if (s.done) {
    // View-rectangle changes are not undone.
    for (int32_t& v : applied.view) v = 0;
    // Step sees this status right after the call and commits the tween.
    status = kAnimDecode;
  }
}

// --- controller -----------------------------------------------------------

CAnimController::CAnimController() = default;

CAnimController::~CAnimController() { Unload(); }

int CAnimController::Load(GraphicObject* newOwner, const char* fileName, int32_t colourType,
                          const AnimSlotRecord* record) {
  if (fileName) {
    // Loads into a local first, so a failed load leaves the old file, its players and the owner in
    // place.
    AnimData loaded{};
    if (!LoadAnimFile(fileName, &loaded, colourType, record)) return noImageCommands;
    // The players read through a pointer to data, so they must be gone before it is unloaded. This
    // also has to precede the new owner, since Stop may revert changes on the old one.
    Stop();
    UnloadAnimData(&data);
    // The loaded contents now belong to data; loaded itself must not be unloaded as well.
    data = loaded;
    noImageCommands = CheckAnimStreams(&data);
    trackType = 0;
  }
  owner = newOwner;
  return noImageCommands;
}

void CAnimController::Unload() {
  // Comes first because reverting still needs the owner and the players still use the data.
  Stop();
  UnloadAnimData(&data);
  first = nullptr;
  owner = nullptr;
}

void CAnimController::RemovePlayer(CAnimPlayer* player) {
  // Unlink also finishes the player, which hands its undo sum to totals before the player is
  // deleted.
  player->Unlink();
  RemoveAnimRunNode(player);
  delete player;
}

void CAnimController::Stop() {
  while (CAnimPlayer* last = LastPlayer()) RemovePlayer(last);
  // Reached once the players are gone, so totals holds all their undo sums. A hover that moved the
  // layer by +10 left -10 there, and reverting moves it back. Keeping forgets the sums; another
  // mode leaves them for a later Stop.
  switch (resetMode) {
    case kAnimResetRevert:
      RevertAnimDelta(owner, totals);
      totals = {};
      break;
    case kAnimResetKeep: totals = {}; break;
    default: break;
  }
}

int CAnimController::PlayerCount() const {
  int n = 0;
  for (const CAnimPlayer* p = first; p; p = p->next) ++n;
  return n;
}

CAnimPlayer* CAnimController::NextPlayer() {
  // CopyFrom sizes its two arrays by the same limit.
  if (PlayerCount() >= kMaxPlayersPerController) return nullptr;
  if (CAnimPlayer* last = LastPlayer()) return last->GetNext();
  first = new (std::nothrow) CAnimPlayer(&owner, this, nullptr);
  return first;
}

int CAnimController::PlayDefault(int32_t mode) {
  if (data.kind != 1) return 0;
  CAnimPlayer* p = NextPlayer();
  if (!p) return 0;
  // The mode belongs to the whole controller, not to this player: the next Stop applies it to the
  // changes of all of them.
  resetMode = mode;
  p->Start(0, data.streams[0], &data);
  return 1;
}

namespace {

struct TrackPlan {
  // Index into the file's streams. The fallback is an index too, used when the first stream has
  // offset 0.
  int stream;
  int fallback;  // -1: none
  int32_t resetMode;
};

bool PlanTrack(int32_t type, TrackPlan* plan) {
  switch (type) {
    case kAnimTrackAppear:
    case kAnimTrackPointerAppear: *plan = {0, -1, kAnimResetKeep}; return true;
    case kAnimTrackNormal: *plan = {1, -1, kAnimResetKeep}; return true;
    case kAnimTrackHover:
    case kAnimTrackPointerHover: *plan = {2, -1, kAnimResetRevert}; return true;
    case kAnimTrackLeave:
    case kAnimTrackPointerLeave: *plan = {3, -1, kAnimResetRevert}; return true;
    case kAnimTrackPressed:
    case kAnimTrackCheck:
    case kAnimTrackPointerPressed: *plan = {4, -1, kAnimResetRevert}; return true;
    // The checked looks fall back on their unchecked counterparts: 6 on 1, 7 on 2, 8 on 3 and 9 on
    // 4.
    case kAnimTrackChecked: *plan = {6, 1, kAnimResetRevert}; return true;
    case kAnimTrackCheckedHover: *plan = {7, 2, kAnimResetRevert}; return true;
    case kAnimTrackLeaveChecked: *plan = {8, 3, kAnimResetRevert}; return true;
    case kAnimTrackUncheck: *plan = {9, 4, kAnimResetRevert}; return true;
    case kAnimTrackIdle:
    case kAnimTrackPointerIdle: *plan = {5, -1, kAnimResetRevert}; return true;
    case kAnimTrackPointerNormal: *plan = {1, -1, kAnimResetRevert}; return true;
    default: return false;
  }
}

}  // namespace

int CAnimController::PlayTrack(int32_t type) {
  if (data.kind < 2 || data.kind > 4) return 0;
  TrackPlan plan;
  if (!PlanTrack(type, &plan)) return 0;
  trackType = type;
  uint32_t stream = data.streams[plan.stream];
  if (stream == 0 && plan.fallback >= 0) stream = data.streams[plan.fallback];
  // Runs under the old reset mode, so the previous track decides whether its changes are taken
  // back. The new mode must be set after this.
  Stop();
  resetMode = plan.resetMode;
  // A file without this stream still counts as played: the former track has been stopped and
  // nothing follows.
  if (stream == 0) return 1;
  CAnimPlayer* p = NextPlayer();
  if (!p) return 0;
  p->Start(0, stream, &data);
  return 1;
}

int CAnimController::PlayControlAnim(int32_t callbackType, void* control, int32_t controlData) {
  if (!CanCallBack()) return 0;
  // The stream of the look that follows: normal, checked or hover.
  int stream = -1;
  switch (callbackType) {
    case kAnimCallbackButtonNormal:
    case kAnimCallbackScrollEntryNormal:
    case kAnimCallbackListEntryNormal:
    case kAnimCallbackMenuNormal: stream = 1; break;
    case kAnimCallbackMenuChecked:
    case kAnimCallbackCheckedQuiet: stream = 6; break;
    case kAnimCallbackButtonHover:
    case kAnimCallbackScrollEntryHover:
    case kAnimCallbackListEntryHover: stream = 2; break;
    default: break;
  }
  // Must be read before NextPlayer, which puts the new player at the tail.
  CAnimPlayer* last = LastPlayer();
  CAnimPlayer* p = NextPlayer();
  if (!p) return 0;
  // Callback types without a stream start at offset 0: once released, the player ends without
  // decoding anything and has served only to call the control back.
  p->Start(0, stream >= 0 ? data.streams[stream] : 0, &data);
  // Step passes over the player until the one before it ends and EndAnimPlayer calls
  // NotifyControl. With no player before it, it runs at once.
  p->waitingFor = last;
  p->callbackType = callbackType;
  p->control = control;
  p->controlData = controlData;
  return 1;
}

int CAnimController::Fork(uint32_t jumpBase, uint32_t start) {
  if (!first || data.kind < 1 || data.kind > 4) return 0;
  CAnimPlayer* p = NextPlayer();
  if (!p) return 0;
  p->Start(jumpBase, start, &data);
  return 1;
}

void CAnimController::SetPaused(uint8_t value) {
  // Reaches only the players that exist now; Start clears the mark, so one started later runs.
  for (CAnimPlayer* p = first; p; p = p->next) p->paused = value;
}

CAnimPlayer* CAnimController::LastPlayer() {
  CAnimPlayer* p = first;
  while (p && p->next) p = p->next;
  return p;
}

CAnimPlayer* CAnimController::FindWaitingPlayer(const CAnimPlayer* player) {
  for (CAnimPlayer* p = first; p; p = p->next) {
    if (p->waitingFor == player) return p;
  }
  return nullptr;
}

CAnimController* CAnimController::Clone(GraphicObject* newOwner) const {
  auto* copy = new (std::nothrow) CAnimController();
  if (!copy) return nullptr;
  copy->CopyFrom(*this, newOwner);
  return copy;
}

void CAnimController::CopyFrom(const CAnimController& source, GraphicObject* newOwner) {
  // Stops what this controller was playing, and may revert it on the old owner, before anything is
  // taken over.
  Unload();
  CopyAnimData(source.data, &data);
  owner = newOwner;
  trackType = source.trackType;
  resetMode = source.resetMode;
  noImageCommands = source.noImageCommands;
  // With the sums copied, a Stop of the copy reverts what the source's finished players did, so
  // newOwner should carry the same changes.
  totals = source.totals;
  CAnimPlayer* copies[kMaxPlayersPerController] = {};
  const CAnimPlayer* originals[kMaxPlayersPerController] = {};
  int n = 0;
  CAnimPlayer* last = nullptr;
  for (const CAnimPlayer* s = source.first; s && n < kMaxPlayersPerController; s = s->next) {
    // The copy gets the address of this controller's owner field, so it follows later changes of
    // owner.
    auto* p = new (std::nothrow) CAnimPlayer(&owner, this, last);
    if (!p) break;
    if (!first) first = p;
    p->CopyFrom(*s, &data);
    // Only players on the run list in the source are put on it here.
    if (s->node) AddAnimRunNode(p);
    originals[n] = s;
    copies[n++] = p;
    last = p;
  }
  // Needs a second pass, since a player may wait for any other one. Pointers are mapped by
  // position: if original 2 waits for original 0, copy 2 waits for copy 0. A null waitingFor
  // matches nothing, as the first n originals are not null.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (originals[i]->waitingFor == originals[j]) copies[i]->waitingFor = copies[j];
    }
  }
}

int RecolorAnimImages(CAnimController* controller, int32_t colourType) {
  if (!controller) return 0;
  for (GraphicImage*& image : controller->data.images) {
    if (!image) continue;
    // The copy is made before the old image is released, so a failure leaves this slot usable.
    // Slots already done keep their new colour type although 0 is returned.
    GraphicImage* copy = CreateColourVariantImage(image, colourType);
    if (!copy) return 0;
    ReleaseGraphicImage(image);
    image = copy;
  }
  return 1;
}

void DestroyAnimController(CAnimController* controller) { delete controller; }

// --- run list ---------------------------------------------------------------

void AddAnimRunNode(CAnimPlayer* player) {
  if (!player || player->node) return;
  // Starts unvisited, so a player added during a pass of RunAnimations is stepped in that same
  // pass.
  auto* node = new (std::nothrow) AnimRunNode{nullptr, nullptr, player, 0};
  if (!node) return;
  if (!g_AnimRunList) {
    g_AnimRunList = node;
  } else {
    AnimRunNode* tail = g_AnimRunList;
    while (tail->next) tail = tail->next;
    tail->next = node;
    node->previous = tail;
  }
  player->node = node;
}

void RemoveAnimRunNode(CAnimPlayer* player) {
  // May be called twice for one player, as RemovePlayer and the destructor do; the second call
  // finds node null.
  if (!player || !player->node) return;
  AnimRunNode* node = player->node;
  if (node->previous) node->previous->next = node->next;
  if (node->next) node->next->previous = node->previous;
  if (g_AnimRunList == node) g_AnimRunList = node->next;
  player->node = nullptr;
  delete node;
}

void ClearAnimRunList() {
  while (AnimRunNode* node = g_AnimRunList) {
    g_AnimRunList = node->next;
    // The players live on and only lose their entry, so a later Start can list them again.
    if (node->player) node->player->node = nullptr;
    delete node;
  }
}

int CountAnimRunNodes() {
  int n = 0;
  for (const AnimRunNode* node = g_AnimRunList; node; node = node->next) ++n;
  return n;
}

namespace {

// A stream ended: the players waiting for it are told and released, and it
// leaves its controller.
void EndAnimPlayer(CAnimPlayer* player) {
  CAnimController* c = player->controller;
  if (!c) {
    RemoveAnimRunNode(player);
    return;
  }
  while (CAnimPlayer* waiting = c->FindWaitingPlayer(player)) waiting->NotifyControl();
  // Must follow the loop above, which compares against this player: no waitingFor may still point
  // to it once it is deleted.
  c->RemovePlayer(player);
}

}  // namespace

void RunAnimations(int /*flag*/) {
  // The marks let the walk restart from the head without stepping a player twice in one pass.
  for (AnimRunNode* node = g_AnimRunList; node; node = node->next) node->visited = 0;
  AnimRunNode* node = g_AnimRunList;
  int steps = 0;
  while (node) {
    if (node->visited) {
      node = node->next;
      continue;
    }
    // Streams that fork and end in one frame could keep a pass going for
    // ever; what is left over steps in the next pass.
    if (++steps > kMaxStepsPerPass) break;
    // Marked before the step, because afterwards the node may be gone along with its player.
    node->visited = 1;
    CAnimPlayer* player = node->player;
    const uint32_t status = player->Step();
    // Fetched while the player still exists; EndAnimPlayer may delete it.
    GraphicObject* owner = player->owner ? *player->owner : nullptr;
    if (status == kAnimStreamEnded) {
      EndAnimPlayer(player);
    } else if (status == kAnimDeleteObject) {
      // A layer with a parent goes through the deferred deletion, one without is deleted here. The
      // player may go with its layer, so neither it nor its node is used after this.
      if (owner) owner->parent ? DeleteObjectDeferred(owner) : DeleteObject(owner);
    } else if (status == kAnimDeleteChildren) {
      // Set before the deletion, so the player need not be touched afterwards. The stream goes on
      // in the next pass, as its node is already marked.
      player->status = kAnimDecode;
      DeleteObjectChildren(owner);
    } else {
      node = node->next;
      continue;
    }
    // The list may have changed under the walk: start again from the head;
    // players already stepped are passed over.
    node = g_AnimRunList;
  }
}

void ResetLayerAnimationState() {
  // Takes the players off the list without deleting them; they stay with their controllers.
  ClearAnimRunList();
  for (int32_t& flag : g_AnimSyncFlags) flag = 0;
}
