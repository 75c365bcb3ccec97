// Presentation state: inert until its commands exist. Each call reports
// itself.
#include "script/presentation_state.h"

#include "core/stand_in_calls.h"
#include "graphics/graphic_object.h"
#include "graphics/motion_queue.h"

uint32_t g_PlayModeFlags = 0;
CMotionQueue* g_KindGroupMotion = nullptr;
CMotionQueue* g_PersistentGroupMotion = nullptr;

void DestroyGroupMotions() {
  if (g_PersistentGroupMotion) {
    DestroyMotionQueue(g_PersistentGroupMotion);
    g_PersistentGroupMotion = nullptr;
  }
  if (g_KindGroupMotion) {
    DestroyMotionQueue(g_KindGroupMotion);
    g_KindGroupMotion = nullptr;
  }
}

void ResetPresentationState() {
  g_PlayModeFlags = 0;
  DestroyGroupMotions();
}

int StartKindGroupMotion(int32_t code, int32_t direction, int32_t amplitude, int32_t fourth, int32_t duration) {
  RecordStandInCall("StartKindGroupMotion", code, direction, amplitude, fourth, duration);
  return 0;
}
void ShowClickMark(int32_t show) { RecordStandInCall("ShowClickMark", show); }
void SetAutoAdvanceWait(int32_t mode, int32_t voiceMs, int32_t characters) {
  RecordStandInCall("SetAutoAdvanceWait", mode, voiceMs, characters);
}
int32_t GetAutoWaitMs() {
  RecordStandInCall("GetAutoWaitMs");
  return 0;
}
void FadeMessageWindowObjects(int32_t mode, int32_t ms) { RecordStandInCall("FadeMessageWindowObjects", mode, ms); }
void ShowMessageWindow(int32_t show, int32_t save, int32_t ms) {
  RecordStandInCall("ShowMessageWindow", show, save, ms);
}
int AreWindowObjectsIdle() {
  RecordStandInCall("AreWindowObjectsIdle");
  return 1;
}
void ControlSkipMode(int32_t code, int32_t arg) { RecordStandInCall("ControlSkipMode", code, arg); }
void ControlAutoMode(int32_t code, int32_t arg) { RecordStandInCall("ControlAutoMode", code, arg); }
// Reports the layer's id, or -1 for none.
void ApplyKindGroupMotion(GraphicObject* layer) {
  RecordStandInCall("ApplyKindGroupMotion", layer != nullptr ? layer->id : -1u);
}
