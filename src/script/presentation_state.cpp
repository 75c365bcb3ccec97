// Presentation state: inert until its commands exist.
#include "script/presentation_state.h"

uint32_t g_PlayModeFlags = 0;
CMotionQueue* g_KindGroupMotion = nullptr;
CMotionQueue* g_PersistentGroupMotion = nullptr;

int StartKindGroupMotion(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
void ShowClickMark(int32_t) {}
void SetAutoAdvanceWait(int32_t, int32_t, int32_t) {}
int32_t GetAutoWaitMs() { return 0; }
void FadeMessageWindowObjects(int32_t, int32_t) {}
void ShowMessageWindow(int32_t, int32_t, int32_t) {}
int AreWindowObjectsIdle() { return 1; }
void ControlSkipMode(int32_t, int32_t) {}
void ControlAutoMode(int32_t, int32_t) {}
void ApplyKindGroupMotion(GraphicObject*) {}
