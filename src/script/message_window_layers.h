// The message window's layers as a whole: its fade, its hide and show (with
// what a saving hide keeps for the show that restores it), the face layers
// beside the message (shown only while both the face and the window ask for
// it) and the auxiliary windows. The faces share the window's message flags
// and its show, so they live here. Window thread only.
#pragma once

#include <cstdint>

extern int32_t g_MessageWindowShown;

void FadeMessageWindowObjects(int32_t mode, int32_t ms);
// True when no layer of the message window runs a layer animation.
int AreWindowObjectsIdle();
// With query, the shown flag; else whether the call changed it.
int ShowMessageWindow(int32_t show, int32_t saveRestore, int32_t query);
// After a load: a later show with restore brings the window back.
void MarkMessageWindowSavedShown();
void SetAuxWindowVisibility(int32_t mode, int32_t on);

void UpdateFaceVisibility(int32_t which, int32_t on);
void RemoveFaceObjects(uint32_t pendingFx);
// The face's id, or 0 when nothing was created.
uint32_t CreateFaceObject(const char* name, uint32_t id, int32_t position, uint32_t pendingFx, int32_t autoRelease);

// Not shown, nothing saved by a hide, no fade, the first auxiliary window.
void ResetMessageWindowLayers();
