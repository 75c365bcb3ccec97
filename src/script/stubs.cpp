// Stand-ins for script state whose commands are not built yet.
#include "script/commands_message_window.h"

uint32_t g_MessageFlags = 0;

// Presentation state and script lists: inert until their commands exist.
#include "script/presentation_state.h"
#include "script/script_lists.h"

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
void ReleaseAutoReleaseObjects(int32_t) {}
