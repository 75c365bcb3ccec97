// Mouse and keyboard input turned into script behaviour. Each input goes
// first to the on-screen controls, then to the script handler bound to it at
// the current context level, and last to the wait state. Window thread only.
//
// Results: 0, or -1 when a script handler could not be entered because the
// call stack is full (the input is dropped; a queued key stays queued).
#pragma once

#include <cstdint>

#include "core/window_messages.h"

// Only the latest pointer move and the latest navigation key are kept until
// the next pass of the main loop; both are ignored during a full-screen movie.
void QueueMouseMove(WPARAM wParam, LPARAM position);
void QueueKey(uint32_t key);
// Drops the queued move and key.
void ClearQueuedInput();

// Once per main-loop pass, in this order, before the frame step.
void PollSkipKey();
int ProcessQueuedMouseMove();
int ProcessQueuedKey();

int OnLeftButtonDown(LPARAM position);
// The release of the click that activated the window reaches nothing else.
void OnActivationClickUp();
int OnLeftButtonUp(WPARAM wParam, LPARAM position);
int OnRightButtonDown();
int OnRightButtonUp();
int OnMiddleButtonUp();
int OnXButtonUp(WPARAM wParam);
int OnMouseWheel(WPARAM wParam, LPARAM lParam);
int OnEnterKey();
// 1 when a script handler took the key.
int OnEscapeKey();
int OnSpaceKey();
// 1 when a control or a hot key took the key.
int OnHotKey(uint32_t key);

// What a click (or Enter) does to the current wait state once no control and
// no script handler took it.
void AdvanceWaitByClick(int byEnter);
