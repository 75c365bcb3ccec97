// The main loop: drain the window's messages, then one frame per pass on the
// 17 ms grid of the frame clock.
#pragma once

#include <cstdint>

#include "platform/window.h"

// Device states of CheckDeviceReady.
constexpr int kDeviceReady = 0;
constexpr int kDeviceSkipFrame = 2;

// 0 when a frame may be drawn, 2 when this pass must be skipped.
int CheckDeviceReady(platform::WindowHandle window);
// Waits for a deadline in real elapsed time: 0 at once when it has passed,
// else sleeps 1 ms at a time until at most 1 ms is left and returns 1.
int WaitUntilTime(uint32_t deadline);
// After a drawn frame: present it when its deadline can still be met, and
// advance the clock either way. Returns 1 when the frame was presented.
int FinishDrawnFrame(platform::WindowHandle window, uint32_t deadline);
// One pass after the messages: input, frame step, pacing, script. Returns 0
// when the window has been destroyed.
int RunFramePass(platform::WindowHandle window);
// Runs until the quit message; returns its code.
int32_t RunMainLoop(platform::WindowHandle window);
