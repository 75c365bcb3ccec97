// Mouse and keyboard input from the window procedure, handed to the controls,
// the script's event handlers and the current wait state.
#pragma once

#include <cstdint>

#include "core/window_messages.h"

void PollSkipKey();
void ProcessQueuedMouseMove();
void ProcessQueuedKey();
void QueueMouseMove(WPARAM keyFlags, LPARAM position);
void QueueKey(uint32_t key);
void OnEnterKey();
// 1 when something took the key.
int OnEscapeKey();
void OnSpaceKey();
void OnHotKey(uint32_t key);
void OnLeftButtonDown(LPARAM position);
void OnLeftButtonUp(WPARAM keyFlags, LPARAM position);
void OnActivationClickUp();
void OnRightButtonDown();
void OnRightButtonUp();
void OnMiddleButtonUp();
void OnMouseWheel(WPARAM wParam, LPARAM lParam);
void OnXButtonUp(WPARAM wParam);
