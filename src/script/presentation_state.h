// Presentation state: skip and auto modes, the auto-advance wait, the click
// mark, the message window's visibility and the group motions.
#pragma once

#include <cstdint>

class CMotionQueue;

// Bits 0-3 skip kinds (bit 2 Ctrl held), bit 11 (0x800) auto mode.
extern uint32_t g_PlayModeFlags;
constexpr uint32_t kPlayModeSkipMask = 0xF;
constexpr uint32_t kPlayModeAuto = 0x800;

// The transient group-motion queue the script waits on, and the persistent
// one that runs beside the script.
extern CMotionQueue* g_KindGroupMotion;
extern CMotionQueue* g_PersistentGroupMotion;
// Destroys both group motions.
void DestroyGroupMotions();
// Neither skip nor auto mode, and no group motion.
void ResetPresentationState();

int StartKindGroupMotion(int32_t code, int32_t direction, int32_t amplitude, int32_t fourth, int32_t duration);
void ShowClickMark(int32_t show);
void SetAutoAdvanceWait(int32_t mode, int32_t voiceMs, int32_t characters);
int32_t GetAutoWaitMs();
void FadeMessageWindowObjects(int32_t mode, int32_t ms);
void ShowMessageWindow(int32_t show, int32_t save, int32_t ms);
int AreWindowObjectsIdle();
void ControlSkipMode(int32_t code, int32_t arg);
void ControlAutoMode(int32_t code, int32_t arg);
struct GraphicObject;
// Adds a new layer to the running persistent group motion.
void ApplyKindGroupMotion(GraphicObject* layer);
