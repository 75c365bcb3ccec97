// Group motions: shakes that move whole classes of layers, a transient one
// the script waits on and a persistent one that runs beside the script and
// takes the layers made while it runs. Window thread only.
#pragma once

#include <cstdint>

class CMotionQueue;
struct GraphicObject;

// Group-motion settings: code, direction, amplitude, fourth value (saved).
constexpr int kGroupMotionSettingWords = 4;
extern int32_t g_GroupMotionSettings[kGroupMotionSettingWords];

// The transient group-motion queue the script waits on, and the persistent
// one that runs beside the script.
extern CMotionQueue* g_KindGroupMotion;
extern CMotionQueue* g_PersistentGroupMotion;
// Destroys both group motions.
void DestroyGroupMotions();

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

// No group motion and its settings cleared.
void ResetGroupMotions();
