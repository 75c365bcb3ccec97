// Presentation state: skip and auto modes, the auto-advance wait, the click
// mark, the message window as a whole (its fade, its hide and show), the
// face layers, the group motions that shake classes of layers, and the
// speaker-name split. Window thread only.
#pragma once

#include <cstdint>

class CMotionQueue;
struct GraphicObject;

// Bits 0-3 skip kinds (bit 0 everything, bit 1 read text, bit 2 Ctrl held),
// 0x40 and 0x80 skip options that outlive choices, bit 11 (0x800) auto mode.
extern uint32_t g_PlayModeFlags;
constexpr uint32_t kPlayModeSkipMask = 0xF;
constexpr uint32_t kPlayModeSkipAll = 0x1;
constexpr uint32_t kPlayModeSkipRead = 0x2;
constexpr uint32_t kPlayModeSkipLowByte = 0xFF;
constexpr uint32_t kPlayModeSkipOptions = 0xF0;
constexpr uint32_t kPlayModeRearmReadSkip = 0x40;
constexpr uint32_t kPlayModeSkipChoices = 0x80;
constexpr uint32_t kPlayModeAuto = 0x800;
// The window's own changes of the mode bits (Ctrl released, the skip command).
inline void SetPlayModeBits(uint32_t bits) { g_PlayModeFlags |= bits; }
inline void ClearPlayModeBits(uint32_t bits) { g_PlayModeFlags &= ~bits; }

// 1 while the message being shown has not been read before.
extern int32_t g_UnreadMessageShown;
extern int32_t g_MessageWindowShown;

// Group-motion settings: code, direction, amplitude, fourth value (saved).
constexpr int kGroupMotionSettingWords = 4;
extern int32_t g_GroupMotionSettings[kGroupMotionSettingWords];
// Bit 4 of the pending effects: the persistent group motion is of kind 0x8004.
constexpr uint32_t kPendingBackgroundMotion = 0x10;

// Layer priorities of the message window.
constexpr int32_t kWindowPartsFirst = 11;
constexpr int32_t kWindowPartsLast = 20;
constexpr int32_t kNamePlatePriority = 20;
constexpr int32_t kFirstFacePriority = 17;
constexpr int32_t kLastFacePriority = 19;
constexpr int32_t kAuxWindowA = 26;  // shown when the selector is 0
constexpr int32_t kAuxWindowB = 27;
constexpr int32_t kClickMarkPriority = 28;

// The transient group-motion queue the script waits on, and the persistent
// one that runs beside the script.
extern CMotionQueue* g_KindGroupMotion;
extern CMotionQueue* g_PersistentGroupMotion;
// Destroys both group motions.
void DestroyGroupMotions();
// Neither skip nor auto mode, no group motion, the window shown state and its
// saved visibility cleared, the current message unread.
void ResetPresentationState();

// Auto mode: mode 0 clears, 1 a message starts, 2 text was appended, 4 the
// settings changed; sets g_AutoWaitMs.
void SetAutoAdvanceWait(int32_t mode, int32_t voiceMs, int32_t characters);
// The page wait of auto mode where no message length applies.
int32_t GetAutoWaitMs();

void ShowClickMark(int32_t show);
void RefreshClickMark();

void ControlSkipMode(int32_t code, int32_t arg);
void ControlAutoMode(int32_t code, int32_t arg);

void FadeMessageWindowObjects(int32_t mode, int32_t ms);
// True when no layer of the message window runs a layer animation.
int AreWindowObjectsIdle();
// With query, the shown flag; else whether the call changed it.
int ShowMessageWindow(int32_t show, int32_t saveRestore, int32_t query);
// After a load: a later show with restore brings the window back.
void MarkMessageWindowSavedShown();

void UpdateFaceVisibility(int32_t which, int32_t on);
void RemoveFaceObjects(uint32_t pendingFx);
// The face's id, or 0 when nothing was created.
uint32_t CreateFaceObject(const char* name, uint32_t id, int32_t position, uint32_t pendingFx, int32_t autoRelease);
void SetAuxWindowVisibility(int32_t mode, int32_t on);

bool IsSameKindFamily(int32_t a, int32_t b);
int32_t AddKindGroupMotionTrack(CMotionQueue* queue, GraphicObject* layer, int32_t track, int32_t direction, float x);
// Starts (or with code 0 stops, with -1 replays) a group motion; returns the
// wait state the caller sets: 21 for the transient kinds, else 0. Writes the
// pending effects of the persistent kinds.
int StartKindGroupMotion(int32_t code, int32_t direction, int32_t amplitude, int32_t duration, int32_t fourth);
// Adds a new layer to the running persistent group motion.
void ApplyKindGroupMotion(GraphicObject* layer);
// After a load: restarts the saved group motion (flag 1); returns pendingFx.
uint32_t RestoreSceneEffects(int32_t flags, uint32_t pendingFx);

constexpr int kNameSplitBytes = 260;
// The text after the name mark for part 1, the text before it for any
// other part; the whole text without a mark. A static buffer, overwritten by each call.
const char* SplitAtNameMark(const char* text, int32_t part);
// 1 when the text holds the player-name escape.
int HasYEscape(const char* text);
