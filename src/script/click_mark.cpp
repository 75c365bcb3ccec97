/*
 * Keeps the click mark as an object at kClickMarkPriority and holds no state of its own: whether
 * one is shown is found by looking there.
 */
#include "script/click_mark.h"

#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "script/play_modes.h"
#include "script/window_priorities.h"
#include "system_data/settings.h"
#include "vm/scenario.h"

namespace {

bool AutoOn() { return (g_PlayModeFlags & kPlayModeAuto) != 0; }

bool ClickMarkExists() { return FindObjectAtPriority(kClickMarkPriority, nullptr) != nullptr; }

void DeleteClickMarks() { DeleteObjectsAtPriority(kClickMarkPriority); }

void CreateClickMark() {
  // Auto mode without a picture of its own falls back to the plain one.
  const int32_t file = AutoOn() && g_AutoClickMarkFile != -1 ? g_AutoClickMarkFile : g_ClickMarkFile;
  if (file == -1) return;
  if (const char* name = GetFileNameEntry(file)) CreateNamedObjectWithDef(name, -1, kClickMarkPriority, 0, nullptr);
}

void SetClickMark(int32_t show) {
  if (show == 0) {
    if (GraphicObject* mark = FindObjectAtPriority(kClickMarkPriority, nullptr)) DeleteObject(mark);
    return;
  }
  // Deleting first keeps marks from piling up on repeated calls.
  DeleteClickMarks();
  CreateClickMark();
}

}  // namespace

void ShowClickMark(int32_t show) { SetClickMark(show); }

void RefreshClickMark() {
  // A refresh must not bring up a mark where none was shown.
  if (!ClickMarkExists()) return;
  DeleteClickMarks();
  CreateClickMark();
}

bool ClickMarkShown() { return ClickMarkExists(); }
