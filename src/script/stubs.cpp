// Stand-ins for script state whose commands are not built yet.
#include "script/commands_message_window.h"

uint32_t g_MessageFlags = 0;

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

// Script lists and command state reset at engine start.
#include "script/commands_layers.h"
#include "script/commands_save.h"
#include "script/commands_sound.h"
#include "script/commands_text_windows.h"
#include "vm/scenario.h"



int32_t g_MessageWindowButtonGroup;
int32_t g_MessageWindowHoverAreas[kMessageWindowHoverAreas];
int32_t g_NameWindowIds[kWindowSlots];
int32_t g_MessageWindowIds[kWindowSlots];
int32_t g_CurrentBgm;
int32_t g_LoopingSeFiles[kLoopingSeEntries];
int32_t g_LoopingSeIds[kLoopingSeEntries];
int32_t g_ResumeMarkerId;
ThumbnailSize g_ThumbnailSize;
int32_t g_DefaultGlyphFontSetting;
