// Commands of groups 0x0401 (motions on the script motion queue), 0x0404
// (image buffers), 0x0405 (layer animations) and 0x0406 (movie layers). None
// of them fails on its own: a missing queue, layer, buffer or camera makes
// the command do nothing, and only an operand word that cannot be read stops
// the script. Only 0x04010103 sets a wait state.
#include "script/commands_motion.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/base_paths.h"
#include "base/frame_clock.h"
#include "effects/sprite_field.h"
#include "graphics/anim_objects.h"
#include "graphics/image_buffers.h"
#include "graphics/motion_queue.h"
#include "graphics/object_properties.h"
#include "script/commands_flow.h"
#include "script/commands_save.h"
#include "script/group_motions.h"
#include "script/opcode_groups.h"
#include "system_data/settings.h"
#include "text/text_windows.h"
#include "vm/interpreter.h"
#include "vm/opcode_registry.h"
#include "vm/opcodes.h"
#include "vm/scenario.h"
#include "vm/variable_banks.h"

namespace {

// The first slot number that shares the quick thumbnail: ThumbnailFileName gives slot 999 its own
// file, while 1000, 1001 and everything above end up at the same name.
constexpr int32_t kQuickSlotFirst = 1000;

// Reads n operands; false when one cannot be read.
bool ReadInts(ScriptInstruction& in, int32_t* out, int n) {
  // Operands are taken from the instruction in sequence, so out follows the order of the operand
  // text in the opcode tables. When operand i fails, the entries after it are left unwritten;
  // callers return false at once and never look at them.
  for (int i = 0; i < n; ++i) {
    if (!in.args.Int(out[i])) return false;
  }
  return true;
}

// ---- motions --------------------------------------------------------------

// What one adder row gets: the queue, the track, the target, the values in
// operand order, the duration (0 = the queue's) and the append flag.
struct MotionCall {
  // Borrowed from g_KindGroupMotion and never null here, because Op_Motion returns before building
  // the call when there is no queue.
  CMotionQueue* q;
  int32_t track;
  // Null for camera motions, whose adders must use camera instead; for layer motions it has been
  // looked up and is not null.
  GraphicObject* object;
  int32_t camera;
  // Points into Op_Motion's local array and is valid only while the adder runs. An adder may read
  // only as many entries as the Values argument of its table row.
  const int32_t* v;
  int32_t ms;
  int32_t append;
  // Script operands are whole numbers; this converts one for the queue calls that take floats, so
  // 3 becomes 3.0f. Adders that read v directly pass the integer through unchanged.
  float Float(int i) const { return static_cast<float>(v[i]); }
};
using MotionAdder = void (*)(const MotionCall& c);

// Chooses how Op_Motion looks up its second operand: as a graphic object or as a sprite camera.
enum class Target { kObject, kCamera };

// The short form replaces the track and runs for the queue's duration; the
// long form appends with its own duration. Camera motions always append.
template <MotionAdder Add, int Values, bool Timed, Target Kind = Target::kObject>
bool Op_Motion(ScriptInstruction& in) {
  // C++ has no arrays of length zero, so a row with no values would still get one element.
  int32_t track, id, v[Values > 0 ? Values : 1] = {}, ms = 0;
  // Every operand is read before the queue or the target is checked, so an unreadable word stops
  // the script even when the motion would have done nothing.
  if (!in.args.Int(track) || !in.args.Int(id) || !ReadInts(in, v, Values)) return false;
  if (Timed && !in.args.Int(ms)) return false;
  if (!g_KindGroupMotion) return true;
  // For example, 0x04010206 with track 1, object 20, 100, 0 and 500 gives v = {100, 0}, ms = 500
  // and append = 1. The short row 0x04010205 with the same first four operands gives ms = 0 and
  // append = 0.
  MotionCall c{g_KindGroupMotion, track, nullptr, 0, v, Timed ? ms : 0, Timed ? 1 : 0};
  if (Kind == Target::kCamera) {
    if (!FindSpriteCamera(id)) return true;
    c.camera = id;
    // Overrides the 0 that the short form has just stored. The duration is left alone, so a short
    // camera motion appends with ms 0, meaning the queue's duration.
    c.append = 1;
  } else {
    // The object is looked up when the command runs, so a layer has to exist before a motion can
    // be queued for it; motions for an unknown id are dropped without a message.
    c.object = FindObjectById(id);
    if (!c.object) return true;
  }
  Add(c);
  return true;
}

void AddMove(const MotionCall& c) { c.q->AddMotionMove(c.track, c.object, c.Float(0), c.Float(1), 0, c.ms, c.append); }
void AddAccelerate(const MotionCall& c) {
  c.q->AddMotionAccelerate(c.track, c.object, c.Float(0), c.Float(1), c.Float(2), c.Float(3), 0, c.ms, c.append);
}
void AddRotateAround(const MotionCall& c) {
  c.q->AddMotionRotateAround(c.track, c.object, c.Float(0), c.Float(1), c.Float(2), 0, c.ms, c.append);
}
// The alpha change stays an integer, unlike the zoom and rotation changes below, which are passed
// as floats.
void AddAlpha(const MotionCall& c) { c.q->AddMotionAlpha(c.track, c.object, c.v[0], c.ms, c.append); }
void AddZoom(const MotionCall& c) { c.q->AddMotionZoom(c.track, c.object, c.Float(0), c.ms, c.append); }
void AddRotation(const MotionCall& c) { c.q->AddMotionRotation(c.track, c.object, c.Float(0), 0, c.ms, c.append); }
// Shakes put the layer back where it was when they end.
void AddShake(const MotionCall& c) {
  c.q->AddMotionShake(c.track, c.object, c.Float(0), c.Float(1), c.Float(2), c.Float(3), c.Float(4), 1, c.ms, c.append);
}
// Takes the same five values in the same order as AddShake, with the same 1 before the duration;
// the two differ only in the queue function they call.
void AddShakeFreq(const MotionCall& c) {
  c.q->AddMotionShakeFreq(c.track, c.object, c.Float(0), c.Float(1), c.Float(2), c.Float(3), c.Float(4), 1, c.ms,
                          c.append);
}
void AddRotationXYZ(const MotionCall& c) {
  c.q->AddMotionRotationXYZ(c.track, c.object, c.Float(0), c.Float(1), c.Float(2), 0, c.ms, c.append);
}
void AddViewRect(const MotionCall& c) {
  c.q->AddMotionViewRect(c.track, c.object, c.v[0], c.v[1], c.v[2], c.v[3], 0, c.ms, c.append);
}
void AddMoveTo(const MotionCall& c) { c.q->AddMotionMoveTo(c.track, c.object, c.v[0], 0, c.ms, c.append); }
void AddMoveWithVelocity(const MotionCall& c) {
  c.q->AddMotionMoveWithVelocity(c.track, c.object, c.Float(0), c.Float(1), c.Float(2), c.Float(3), 0, c.ms, c.append);
}
// The first four values are the two points as floats; the fifth, the number of turns, is passed as
// a whole number.
void AddOrbitTo(const MotionCall& c) {
  c.q->AddMotionOrbitTo(c.track, c.object, c.Float(0), c.Float(1), c.Float(2), c.Float(3), c.v[4], 0, c.ms, c.append);
}
// Numerator and denominator go to the queue as two integers. No division and no test for a zero
// denominator happens here, in contrast to AddWave.
void AddZoomQuadratic(const MotionCall& c) {
  c.q->AddMotionZoomQuadratic(c.track, c.object, c.v[0], c.v[1], c.ms, c.append);
}
// The axis rows share one queue function: axis 0 is X here and axis 1 is Y in the next adder. The
// fraction is again passed as two integers.
void AddZoomX(const MotionCall& c) { c.q->AddMotionZoomAxis(c.track, c.object, 0, c.v[0], c.v[1], c.ms, c.append); }
void AddZoomY(const MotionCall& c) { c.q->AddMotionZoomAxis(c.track, c.object, 1, c.v[0], c.v[1], c.ms, c.append); }
// The operands name the end point first and the control point second, and they are passed on in
// that order.
void AddQuadBezier(const MotionCall& c) {
  c.q->AddMotionQuadBezier(c.track, c.object, c.Float(0), c.Float(1), c.Float(2), c.Float(3), 0, c.ms, c.append);
}
// As with the quadratic curve, the end point comes first, followed by the first and then the
// second control point.
void AddCubicBezier(const MotionCall& c) {
  c.q->AddMotionCubicBezier(c.track, c.object, c.Float(0), c.Float(1), c.Float(2), c.Float(3), c.Float(4), c.Float(5),
                            0, c.ms, c.append);
}
void AddColor(const MotionCall& c) {
  c.q->AddMotionColor(c.track, c.object, c.v[0], c.v[1], c.v[2], 0, c.ms, c.append);
}
void AddTextureScroll(const MotionCall& c) {
  c.q->AddMotionTextureScroll(c.track, c.object, c.Float(0), c.Float(1), 0, c.ms, c.append);
}
// The second change is n / d, or n itself when d is 0.
void AddWave(const MotionCall& c) {
  // Both operands are converted before dividing, so 3 and 2 give 1.5 where integer division would
  // give 1. The zero test keeps 3 and 0 at 3.0 instead of dividing by zero.
  const float b = c.v[2] == 0 ? c.Float(1) : c.Float(1) / c.Float(2);
  c.q->AddMotionWave(c.track, c.object, c.Float(0), b, c.v[3], 0, c.ms, c.append);
}
// Camera adders read c.camera, which only the Target::kCamera form of Op_Motion fills in. A table
// row that left that argument out would pass camera 0 and look the id up as a layer.
void AddCameraMove(const MotionCall& c) {
  c.q->AddMotionCameraMove(c.track, c.camera, c.Float(0), c.Float(1), c.Float(2), 0, c.ms, c.append);
}
void AddCameraRotate(const MotionCall& c) {
  c.q->AddMotionCameraRotate(c.track, c.camera, c.Float(0), c.Float(1), c.Float(2), 0, c.ms, c.append);
}
void AddCameraIntensity(const MotionCall& c) {
  c.q->AddMotionCameraIntensity(c.track, c.camera, c.Float(0), 0, c.ms, c.append);
}

// A fresh, empty script queue; the old one's end values are applied first.
bool Op_NewMotionQueue(ScriptInstruction&) {
  if (g_KindGroupMotion) {
    DestroyMotionQueue(g_KindGroupMotion);
    // Cleared before the new queue is made, so the global never names the destroyed one while the
    // creation call runs.
    g_KindGroupMotion = nullptr;
  }
  // Should this give null, the other motion commands still decode their operands and then do
  // nothing, since each of them tests the pointer.
  g_KindGroupMotion = CMotionQueue::CMotionQueueRelative(0);
  return true;
}

// Starts the whole queue; with motion effects switched off every motion
// shows its end at once and the screen is drawn once. -1 runs untimed.
bool Op_StartMotionQueue(ScriptInstruction& in) {
  int32_t ms, noCut;
  if (!in.args.Int(ms) || !in.args.Int(noCut)) return false;
  // Stored before the queue is checked, so the flag changes even when there is nothing to start.
  // An operand of 0 makes the effect skippable and any other value makes it not skippable.
  g_EffectSkippable = noCut == 0 ? 1 : 0;
  if (!g_KindGroupMotion) return true;
  const int32_t now = static_cast<int32_t>(GetFrameTime());
  // The end time is added as unsigned because signed overflow is undefined in C++, while unsigned
  // addition wraps. A start of 5000 with 600 ends at 5600; with -1 the end is 4999, one before the
  // start.
  g_KindGroupMotion->Start(now, static_cast<int32_t>(static_cast<uint32_t>(now) + static_cast<uint32_t>(ms)));
  int32_t wait = kWaitMotion;
  if (!IsGroupMotionOn()) {
    // Comes after Start, on the same queue. Since the motions have then reached their end, waiting
    // for them is pointless, and the wait state is changed to a single redraw.
    g_KindGroupMotion->UpdateMotionQueue(-1);
    wait = kWaitRedrawOnce;
  }
  // The caller may pass no wait state; the queue is started all the same, but the script is not
  // told to wait for it.
  if (in.waitState) *in.waitState = wait;
  return true;
}

bool Op_AddMotionWait(ScriptInstruction& in) {
  int32_t track, ms;
  if (!in.args.Int(track) || !in.args.Int(ms)) return false;
  // A wait has no target, so it does not go through Op_Motion. The final 1 is the append flag of
  // the timed motions: the pause follows what the track already holds instead of replacing it.
  if (g_KindGroupMotion) g_KindGroupMotion->AddMotionWait(track, ms, 1);
  return true;
}

// The track's motions are dropped where they stand.
bool Op_ClearMotionTrack(ScriptInstruction& in) {
  int32_t track;
  if (!in.args.Int(track)) return false;
  if (g_KindGroupMotion) g_KindGroupMotion->ClearTrack(track, 0);
  return true;
}

bool Op_AddMotionSoundCue(ScriptInstruction& in) {
  int32_t track, id, ms;
  if (!in.args.Int(track) || !in.args.Int(id) || !in.args.Int(ms)) return false;
  // The sound effect id is passed on without a lookup, unlike layer and camera ids, and the cue is
  // appended to its track.
  if (g_KindGroupMotion) g_KindGroupMotion->AddMotionSoundCue(track, id, 0, ms, 1);
  return true;
}

// ---- image buffers --------------------------------------------------------

void SetRegisterFor(const ImageBuffer* buffer, int32_t key) { g_ScriptRegister = buffer ? key : 0; }

// A buffer of key 0 is one no script command can name again (the engine's
// own temporary buffers): the register is 0 whether or not it is made, so
// the commands make none rather than leave it behind.
bool Op_CreateBlankBuffer(ScriptInstruction& in) {
  int32_t v[3];
  if (!ReadInts(in, v, 3)) return false;
  // The key is the first operand but the last argument: operands 7, 320 and 240 ask for a 320 by
  // 240 buffer with no source object and key 7. The register becomes 7 on success and 0 if none
  // was made.
  SetRegisterFor(v[0] != 0 ? CreateImageBufferFromObject(nullptr, 0, 0, v[1], v[2], v[0]) : nullptr, v[0]);
  return true;
}

bool Op_CreateBufferFromFile(ScriptInstruction& in) {
  int32_t key;
  if (!in.args.Int(key)) return false;
  // The file name index is a raw word, not a decoded operand, and has to be taken right after the
  // key to keep the reader in step. An index without a name leaves the register at 0.
  const char* name = GetFileNameEntry(in.args.RawInt());
  SetRegisterFor(name && key != 0 ? CreateImageBufferFromFile(name, key) : nullptr, key);
  return true;
}

bool Op_CreateBufferFromObject(ScriptInstruction& in) {
  int32_t v[6];
  if (!ReadInts(in, v, 6)) return false;
  // The object id is the second operand. A missing object must be caught here, because a null
  // object is what Op_CreateBlankBuffer passes to the same function to get a blank buffer.
  GraphicObject* object = FindObjectById(v[1]);
  SetRegisterFor(object && v[0] != 0 ? CreateImageBufferFromObject(object, v[2], v[3], v[4], v[5], v[0]) : nullptr,
                 v[0]);
  return true;
}

bool Op_FreeBuffer(ScriptInstruction& in) {
  int32_t key;
  if (!in.args.Int(key)) return false;
  FreeImageBuffer(FindImageBuffer(key));
  return true;
}

// The queue function is a template argument, so setting and moving a position share one body. Both
// take the buffer and two integers.
template <bool (*Queue)(ImageBuffer*, int32_t, int32_t)>
bool Op_BufferPair(ScriptInstruction& in) {
  int32_t v[3];
  if (!ReadInts(in, v, 3)) return false;
  // The lookup result is passed on unchecked, null included, and the returned bool is dropped:
  // these commands do not touch the register, so the script cannot tell whether the buffer
  // existed.
  Queue(FindImageBuffer(v[0]), v[1], v[2]);
  return true;
}

// The mode is fixed per table row and does not follow the opcode order: the plain copy uses 0, the
// alpha copy 2 and the colour copy 1.
template <int32_t Mode>
bool Op_CopyBuffer(ScriptInstruction& in) {
  int32_t target, source;
  if (!in.args.Int(target) || !in.args.Int(source)) return false;
  QueueImageBufferCopy(FindImageBuffer(target), FindImageBuffer(source), Mode);
  return true;
}

bool Op_CopyObjectToBuffer(ScriptInstruction& in) {
  int32_t v[4];
  if (!ReadInts(in, v, 4)) return false;
  CopyObjectToImageBuffer(FindImageBuffer(v[0]), FindObjectById(v[1]), v[2], v[3]);
  return true;
}

bool Op_PasteBufferToObject(ScriptInstruction& in) {
  int32_t key, id;
  if (!in.args.Int(key) || !in.args.Int(id)) return false;
  // The script names the buffer first and the object second, while the function takes the object
  // first; swapping the two lookups here would not compile, as their types differ.
  PasteImageBufferToObject(FindObjectById(id), FindImageBuffer(key));
  return true;
}

bool Op_BlendFileIntoBuffer(ScriptInstruction& in) {
  int32_t key, x, y;
  if (!in.args.Int(key)) return false;
  // The raw index lies between the key and the coordinates, so it must be read at this point;
  // reading x and y first would take the index for x.
  const char* name = GetFileNameEntry(in.args.RawInt());
  if (!in.args.Int(x) || !in.args.Int(y)) return false;
  if (name) QueueImageBlend(FindImageBuffer(key), name, x, y);
  return true;
}

bool Op_BlendFileIntoBufferWithMode(ScriptInstruction& in) {
  int32_t key, x, y, mode;
  if (!in.args.Int(key)) return false;
  const char* name = GetFileNameEntry(in.args.RawInt());
  // The mode follows the coordinates. Apart from this extra operand and the queue function, the
  // steps match Op_BlendFileIntoBuffer.
  if (!in.args.Int(x) || !in.args.Int(y) || !in.args.Int(mode)) return false;
  if (name) QueueImageBlendMode(FindImageBuffer(key), name, x, y, mode);
  return true;
}

// The scene below the message window, scaled into the buffer.
bool Op_CaptureScreenToBuffer(ScriptInstruction& in) {
  int32_t key;
  if (!in.args.Int(key)) return false;
  CaptureScreenToImageBuffer(FindImageBuffer(key));
  return true;
}

bool Op_BufferExists(ScriptInstruction& in) {
  int32_t key;
  if (!in.args.Int(key)) return false;
  // Writes 1 or 0, unlike the creation commands, which leave the key itself in the register.
  g_ScriptRegister = FindImageBuffer(key) ? 1 : 0;
  return true;
}

bool Op_SaveBufferAsThumbnail(ScriptInstruction& in) {
  int32_t key, slot;
  if (!in.args.Int(key) || !in.args.Int(slot)) return false;
  QueueImageThumbnailSave(FindImageBuffer(key), slot);
  return true;
}

// The nine layout operands of a text drawn into a buffer.
struct TextLayout {
  // The order of these fields is the order of the operands in the opcode tables. ReadLayout fills
  // them by position, so moving a field would silently mix up the values.
  int32_t x, y, width, height, advance, lineHeight, size, fontStyle, colour;
};

bool ReadLayout(ScriptInstruction& in, TextLayout* t) {
  int32_t v[9];
  // The layout is assigned only after all nine values have been read; on failure the caller's
  // structure stays unset and must not be used.
  if (!ReadInts(in, v, 9)) return false;
  *t = TextLayout{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
  return true;
}

void QueueText(int32_t key, const char* text, const TextLayout& t) {
  // Callers hand over lookup results untested, so a missing text arrives here as null and nothing
  // is queued.
  if (!text) return;
  // The colour was read as a signed operand; the cast keeps its bits, so -1 becomes 0xFFFFFFFF.
  QueueImageText(FindImageBuffer(key), text, t.x, t.y, t.width, t.height, t.advance, t.lineHeight, t.size, t.fontStyle,
                 static_cast<uint32_t>(t.colour));
}

// The text of the message the resume marker names, when it has one.
const char* ResumeMessageText() {
  const uint32_t ip = FindScenarioMarker(g_ResumeMarkerId);
  const uint8_t* code = GetScenarioCode();
  if (ip == 0 || !code || static_cast<uint64_t>(ip) + 16 > GetScenarioCodeEnd()) return nullptr;
  if (CodeWordAt(code + ip) != kOpMessage) return nullptr;
  const int32_t offset = static_cast<int32_t>(CodeWordAt(code + ip + 12));
  return offset != 0 ? GetTextData(offset) : nullptr;
}

bool Op_DrawResumeMessage(ScriptInstruction& in) {
  int32_t key;
  TextLayout t;
  if (!in.args.Int(key) || !ReadLayout(in, &t)) return false;
  QueueText(key, ResumeMessageText(), t);
  return true;
}

bool Op_DrawSaveTitle(ScriptInstruction& in) {
  int32_t key;
  TextLayout t;
  if (!in.args.Int(key) || !ReadLayout(in, &t)) return false;
  QueueText(key, g_SaveTitle, t);
  return true;
}

bool Op_DrawTextData(ScriptInstruction& in) {
  int32_t key;
  TextLayout t;
  if (!in.args.Int(key)) return false;
  // The text offset is a raw word between the key and the layout, which is why the key and the
  // layout are not read in one condition as in the other text commands.
  const int32_t offset = in.args.RawInt();
  if (!ReadLayout(in, &t)) return false;
  QueueText(key, GetTextData(offset), t);
  return true;
}

bool Op_DrawPlayerName(ScriptInstruction& in) {
  int32_t key;
  TextLayout t;
  if (!in.args.Int(key) || !ReadLayout(in, &t)) return false;
  QueueText(key, g_PlayerName.currentName, t);
  return true;
}

// The characters the text window holds, up to its first empty cell.
bool Op_DrawTextWindow(ScriptInstruction& in) {
  int32_t key, id;
  TextLayout t;
  if (!in.args.Int(key) || !in.args.Int(id) || !ReadLayout(in, &t)) return false;
  const CTextWindow* w = FindTextWindow(id);
  if (!w) return true;
  // Copies all cells, then cuts at the first zero: cells a, b, 0, c give "ab". A window with no
  // empty cell keeps its whole length, because c_str() supplies the closing zero.
  std::string text(w->text.begin(), w->text.end());
  text.resize(std::strlen(text.c_str()));
  // The string is local and is gone when the function returns, so a pointer to it must not be
  // kept. QueueText, by contrast, gets pointers to text held elsewhere, and this command does not
  // use it.
  QueueImageTextCopy(FindImageBuffer(key), text.c_str(), t.x, t.y, t.width, t.height, t.advance, t.lineHeight, t.size,
                     t.fontStyle, static_cast<uint32_t>(t.colour));
  return true;
}

// ---- layer animations and movie layers ------------------------------------

bool Op_AttachLayerAnim(ScriptInstruction& in) {
  int32_t id, slot;
  if (!in.args.Int(id) || !in.args.Int(slot)) return false;
  // Read before either lookup is tested, so the instruction's operands are consumed in order
  // whether or not the layer exists. Both the layer and the name are needed to attach anything.
  const char* name = GetFileNameEntry(in.args.RawInt());
  GraphicObject* object = FindObjectById(id);
  if (object && name) AttachObjectAnim(object, slot, name);
  return true;
}

// Slot -1 restarts every animation of the layer and its children. The
// instruction's length counts two operands, so the reset mode is 0.
bool Op_PlayLayerAnimSlot(ScriptInstruction& in) {
  int32_t id, slot;
  if (!in.args.Int(id) || !in.args.Int(slot)) return false;
  GraphicObject* object = FindObjectById(id);
  if (!object) return true;
  if (slot == -1) {
    RestartObjectAnims(object, kAnimResetKeep);
  } else {
    PlayObjectAnimSlot(object, slot, 0, kAnimResetKeep);
  }
  return true;
}

bool Op_StopLayerAnimSlot(ScriptInstruction& in) {
  int32_t id, slot;
  if (!in.args.Int(id) || !in.args.Int(slot)) return false;
  if (GraphicObject* object = FindObjectById(id)) StopObjectAnimSlot(object, slot);
  return true;
}

bool Op_SetMovieLayerLoopMode(ScriptInstruction& in) {
  int32_t id, mode;
  if (!in.args.Int(id) || !in.args.Int(mode)) return false;
  // Only the layer's existence is checked here, not whether it holds a movie; that is left to the
  // function called.
  if (GraphicObject* object = FindObjectById(id)) SetObjectMovieLoopMode(object, mode);
  return true;
}

// Both operands are decoded and nothing else happens.
bool Op_MovieLayerNoOp(ScriptInstruction& in) {
  int32_t id, value;
  // The operands are still decoded so that an unreadable word stops the script here as it does
  // elsewhere. If the id fails, the second operand is not read.
  return in.args.Int(id) && in.args.Int(value);
}

bool Op_JumpMovieLayerClip(ScriptInstruction& in) {
  int32_t id, clip, flag;
  if (!in.args.Int(id) || !in.args.Int(clip) || !in.args.Int(flag)) return false;
  if (GraphicObject* object = FindObjectById(id)) JumpObjectMovieClip(object, clip, flag);
  return true;
}

// ---- thumbnails for the buffers -------------------------------------------

// Slots 0-999 have numbered files, every higher slot the quick one.
bool ThumbnailFileName(int32_t slot, char* out, size_t size) {
  // Without this test, slot -1 would take the numbered branch and be formatted as thumb-01.gra.
  if (slot < 0) return false;
  // Slot 7 gives thumb007.gra and slot 1234 gives qthumb.gra. The folder is put directly in front,
  // so g_SaveFolder has to end with its own separator.
  const int n = slot < kQuickSlotFirst ? std::snprintf(out, size, "%sthumb%03d.gra", g_SaveFolder, slot)
                                       : std::snprintf(out, size, "%sqthumb.gra", g_SaveFolder);
  // snprintf returns the length the whole name needs without its closing zero, so a result equal
  // to size already means the name was cut. Such a name is refused rather than used shortened.
  return n > 0 && static_cast<size_t>(n) < size;
}

// Reads the globals at each call, so a size set later by the script's SetThumbnailSize command is
// the one reported from then on.
void ThumbnailSizeNow(int32_t* width, int32_t* height) {
  *width = g_ThumbnailSize.width;
  *height = g_ThumbnailSize.height;
}

// The low byte of each opcode is one more than its number of operands: 0x04010205 has four and
// 0x04010206 five. The Values argument must equal the operands between the id and the optional
// duration; one too few would make the timed form read the last value as its duration.
const OpcodeDef kMotionOps[] = {
    {0x04010001, "NewMotionQueue", "", &Op_NewMotionQueue},
    {0x04010103, "StartMotionQueue", "duration-ms no-cut-flag", &Op_StartMotionQueue},
    {0x04010205, "AddMotionMove", "track object-id dx dy", &Op_Motion<&AddMove, 2, false>},
    {0x04010206, "AddMotionMoveTimed", "track object-id dx dy duration", &Op_Motion<&AddMove, 2, true>},
    {0x04010307, "AddMotionAccelerate", "track object-id vx vy ax ay", &Op_Motion<&AddAccelerate, 4, false>},
    {0x04010308, "AddMotionAccelerateTimed", "track object-id vx vy ax ay duration",
     &Op_Motion<&AddAccelerate, 4, true>},
    {0x04010406, "AddMotionRotateAround", "track object-id cx cy angle", &Op_Motion<&AddRotateAround, 3, false>},
    {0x04010407, "AddMotionRotateAroundTimed", "track object-id cx cy angle duration",
     &Op_Motion<&AddRotateAround, 3, true>},
    {0x04010504, "AddMotionAlpha", "track object-id alpha-change", &Op_Motion<&AddAlpha, 1, false>},
    {0x04010505, "AddMotionAlphaTimed", "track object-id alpha-change duration", &Op_Motion<&AddAlpha, 1, true>},
    {0x04010604, "AddMotionZoom", "track object-id zoom-change", &Op_Motion<&AddZoom, 1, false>},
    {0x04010605, "AddMotionZoomTimed", "track object-id zoom-change duration", &Op_Motion<&AddZoom, 1, true>},
    {0x04010704, "AddMotionRotation", "track object-id angle-change", &Op_Motion<&AddRotation, 1, false>},
    {0x04010705, "AddMotionRotationTimed", "track object-id angle-change duration", &Op_Motion<&AddRotation, 1, true>},
    {0x04010808, "AddMotionShake", "track object-id amplitude frequency decay direction turn-speed",
     &Op_Motion<&AddShake, 5, false>},
    {0x04010809, "AddMotionShakeTimed", "track object-id amplitude frequency decay direction turn-speed duration",
     &Op_Motion<&AddShake, 5, true>},
    {0x04010906, "AddMotionRotationXYZ", "track object-id dx dy dz", &Op_Motion<&AddRotationXYZ, 3, false>},
    {0x04010907, "AddMotionRotationXYZTimed", "track object-id dx dy dz duration",
     &Op_Motion<&AddRotationXYZ, 3, true>},
    {0x04010A07, "AddMotionViewRect", "track object-id d0 d1 d2 d3", &Op_Motion<&AddViewRect, 4, false>},
    {0x04010A08, "AddMotionViewRectTimed", "track object-id d0 d1 d2 d3 duration", &Op_Motion<&AddViewRect, 4, true>},
    {0x04010B03, "AddMotionWait", "track duration", &Op_AddMotionWait},
    {0x04010C02, "ClearMotionTrack", "track", &Op_ClearMotionTrack},
    {0x04010D04, "AddMotionMoveTo", "track object-id position-code", &Op_Motion<&AddMoveTo, 1, false>},
    {0x04010D05, "AddMotionMoveToTimed", "track object-id position-code duration", &Op_Motion<&AddMoveTo, 1, true>},
    {0x04010E07, "AddMotionMoveWithVelocity", "track object-id vx vy dx dy",
     &Op_Motion<&AddMoveWithVelocity, 4, false>},
    {0x04010E08, "AddMotionMoveWithVelocityTimed", "track object-id vx vy dx dy duration",
     &Op_Motion<&AddMoveWithVelocity, 4, true>},
    {0x04010F08, "AddMotionOrbitTo", "track object-id cx cy ex ey turns", &Op_Motion<&AddOrbitTo, 5, false>},
    {0x04010F09, "AddMotionOrbitToTimed", "track object-id cx cy ex ey turns duration",
     &Op_Motion<&AddOrbitTo, 5, true>},
    {0x04011005, "AddMotionZoomQuadratic", "track object-id n d", &Op_Motion<&AddZoomQuadratic, 2, false>},
    {0x04011006, "AddMotionZoomQuadraticTimed", "track object-id n d duration", &Op_Motion<&AddZoomQuadratic, 2, true>},
    {0x04011105, "AddMotionZoomX", "track object-id n d", &Op_Motion<&AddZoomX, 2, false>},
    {0x04011106, "AddMotionZoomXTimed", "track object-id n d duration", &Op_Motion<&AddZoomX, 2, true>},
    {0x04011205, "AddMotionZoomY", "track object-id n d", &Op_Motion<&AddZoomY, 2, false>},
    {0x04011206, "AddMotionZoomYTimed", "track object-id n d duration", &Op_Motion<&AddZoomY, 2, true>},
    {0x04011307, "AddMotionQuadBezier", "track object-id ex ey cx cy", &Op_Motion<&AddQuadBezier, 4, false>},
    {0x04011308, "AddMotionQuadBezierTimed", "track object-id ex ey cx cy duration",
     &Op_Motion<&AddQuadBezier, 4, true>},
    {0x04011409, "AddMotionCubicBezier", "track object-id ex ey c1x c1y c2x c2y",
     &Op_Motion<&AddCubicBezier, 6, false>},
    {0x0401140A, "AddMotionCubicBezierTimed", "track object-id ex ey c1x c1y c2x c2y duration",
     &Op_Motion<&AddCubicBezier, 6, true>},
    {0x04011508, "AddMotionShakeFreq", "track object-id amplitude frequency decay direction turn-speed",
     &Op_Motion<&AddShakeFreq, 5, false>},
    {0x04011509, "AddMotionShakeFreqTimed", "track object-id amplitude frequency decay direction turn-speed duration",
     &Op_Motion<&AddShakeFreq, 5, true>},
    {0x04011606, "AddMotionColor", "track object-id d-red d-green d-blue", &Op_Motion<&AddColor, 3, false>},
    {0x04011607, "AddMotionColorTimed", "track object-id d-red d-green d-blue duration",
     &Op_Motion<&AddColor, 3, true>},
    {0x04011705, "AddMotionTextureScroll", "track object-id dx dy", &Op_Motion<&AddTextureScroll, 2, false>},
    {0x04011706, "AddMotionTextureScrollTimed", "track object-id dx dy duration",
     &Op_Motion<&AddTextureScroll, 2, true>},
    {0x04011807, "AddMotionWave", "track object-id da n d dc", &Op_Motion<&AddWave, 4, false>},
    {0x04011808, "AddMotionWaveTimed", "track object-id da n d dc duration", &Op_Motion<&AddWave, 4, true>},
    {0x04012006, "AddMotionCameraMove", "track camera-id dx dy dz",
     &Op_Motion<&AddCameraMove, 3, false, Target::kCamera>},
    {0x04012007, "AddMotionCameraMoveTimed", "track camera-id dx dy dz duration",
     &Op_Motion<&AddCameraMove, 3, true, Target::kCamera>},
    {0x04012106, "AddMotionCameraRotate", "track camera-id ax ay az",
     &Op_Motion<&AddCameraRotate, 3, false, Target::kCamera>},
    {0x04012107, "AddMotionCameraRotateTimed", "track camera-id ax ay az duration",
     &Op_Motion<&AddCameraRotate, 3, true, Target::kCamera>},
    {0x04012204, "AddMotionCameraIntensity", "track camera-id intensity-change",
     &Op_Motion<&AddCameraIntensity, 1, false, Target::kCamera>},
    {0x04012205, "AddMotionCameraIntensityTimed", "track camera-id intensity-change duration",
     &Op_Motion<&AddCameraIntensity, 1, true, Target::kCamera>},
    {0x04018004, "AddMotionSoundCue", "track sound-effect-id duration", &Op_AddMotionSoundCue},
};

// Operands marked :pic or :text are read as raw words by their handlers, the others through Int. A
// new row has to keep its operand text, the reads in its handler and the low byte of its opcode in
// agreement.
const OpcodeDef kImageBufferOps[] = {
    {0x04040004, "CreateBlankImageBuffer", "key width height", &Op_CreateBlankBuffer},
    {0x04040103, "CreateImageBufferFromFile", "key file-name-index:pic", &Op_CreateBufferFromFile},
    {0x04040207, "CreateImageBufferFromObject", "key object-id x y width height", &Op_CreateBufferFromObject},
    {0x04040302, "FreeImageBuffer", "key", &Op_FreeBuffer},
    {0x04040404, "SetImageBufferPosition", "key x y", &Op_BufferPair<&QueueImageBufferPosition>},
    {0x04040504, "MoveImageBuffer", "key dx dy", &Op_BufferPair<&QueueImageBufferMove>},
    {0x04040603, "CopyImageBuffer", "target-key source-key", &Op_CopyBuffer<0>},
    {0x04040703, "CopyImageBufferAlpha", "target-key source-key", &Op_CopyBuffer<2>},
    {0x04040803, "CopyImageBufferColor", "target-key source-key", &Op_CopyBuffer<1>},
    {0x04040905, "CopyObjectToImageBuffer", "key object-id x y", &Op_CopyObjectToBuffer},
    {0x04040A03, "PasteImageBufferToObject", "key object-id", &Op_PasteBufferToObject},
    {0x04040B05, "BlendImageIntoBuffer", "key file-name-index:pic x y", &Op_BlendFileIntoBuffer},
    {0x04040C02, "CaptureScreenToBuffer", "key", &Op_CaptureScreenToBuffer},
    {0x04040D0B, "DrawResumeMessageIntoBuffer", "key x y width height advance line-height font-size font-style colour",
     &Op_DrawResumeMessage},
    {0x04040E02, "ImageBufferExists", "key", &Op_BufferExists},
    {0x04041003, "SaveBufferAsThumbnail", "key slot", &Op_SaveBufferAsThumbnail},
    {0x0404110B, "DrawSaveTitleIntoBuffer", "key x y width height advance line-height font-size font-style colour",
     &Op_DrawSaveTitle},
    {0x04041206, "BlendImageIntoBufferWithMode", "key file-name-index:pic x y mode", &Op_BlendFileIntoBufferWithMode},
    {0x0404130C, "DrawTextIntoBuffer", "key text:text x y width height advance line-height font-size font-style colour",
     &Op_DrawTextData},
    {0x0404140B, "DrawPlayerNameIntoBuffer", "key x y width height advance line-height font-size font-style colour",
     &Op_DrawPlayerName},
    {0x0404150C, "DrawTextWindowIntoBuffer",
     "key text-window-id x y width height advance line-height font-size font-style colour", &Op_DrawTextWindow},
};

// The length rule of the motion table holds here too: 0x04050203 has two operands, which leaves no
// room for a reset mode in the play command.
const OpcodeDef kLayerAnimOps[] = {
    {0x04050104, "AttachLayerAnim", "object-id slot file-name-index:pic", &Op_AttachLayerAnim},
    {0x04050203, "PlayLayerAnimSlot", "object-id slot", &Op_PlayLayerAnimSlot},
    {0x04050303, "StopLayerAnimSlot", "object-id slot", &Op_StopLayerAnimSlot},
};

const OpcodeDef kMovieLayerOps[] = {
    {0x04060103, "SetMovieLayerLoopMode", "object-id mode", &Op_SetMovieLayerLoopMode},
    {0x04060203, "MovieLayerNoOp", "object-id one-more", &Op_MovieLayerNoOp},
    {0x04060304, "JumpMovieLayerClip", "object-id clip flag", &Op_JumpMovieLayerClip},
};

}  // namespace

// The two functions are private to this source file, so these pointers are how the image buffer
// code reaches them. Calling this again only stores the same pointers.
void RegisterImageBufferHooks() {
  g_ImageBufferHooks.thumbnailFileName = &ThumbnailFileName;
  g_ImageBufferHooks.thumbnailSize = &ThumbnailSizeNow;
}

// Returns 1 only if all four tables are registered. The && chain stops at the first failure, so
// later groups are not tried, and nothing here takes back the groups registered before it.
int RegisterMotionCommands() {
  return RegisterOpcodeGroup("motions", kMotionOps) && RegisterOpcodeGroup("image buffers", kImageBufferOps) &&
         RegisterOpcodeGroup("layer animations", kLayerAnimOps) && RegisterOpcodeGroup("movie layers", kMovieLayerOps);
}
